#pragma once
// The result codes the local-server transport adds to those of the objects it carries.

#include "platform/com/hresult.h"

namespace platform {

// The other process is gone, closed the connection, broke the protocol or did not answer in time.
inline constexpr HRESULT RPC_E_DISCONNECTED = MakeHresult(0x80010108);
// A message that does not decode: the call is refused before it reaches the object.
inline constexpr HRESULT RPC_E_INVALID_DATA = MakeHresult(0x8001010F);
// The registered program could not be started, or did not offer its class in time.
inline constexpr HRESULT CO_E_SERVER_EXEC_FAILURE = MakeHresult(0x80080005);
// The server already serves as many connections as it takes (HRESULT_FROM_WIN32 of
// RPC_S_SERVER_TOO_BUSY).
inline constexpr HRESULT RPC_E_SERVER_TOO_BUSY = MakeHresult(0x800706BB);
// No class is registered under the ProgID.
inline constexpr HRESULT CO_E_CLASSSTRING = MakeHresult(0x800401F3);

}  // namespace platform
