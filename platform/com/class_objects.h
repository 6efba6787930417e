#pragma once
// The process's table of class objects: a server offers the class factory of each of its classes
// under the class ID, and creation by class ID finds it there.
//
// Every class in the table is served to callers in this process (in-process creation), whatever
// context it was registered with. A class not in the table is looked for in another process only
// through the local-server activator, which the local-server transport installs; without one such
// a class is not registered.

#include <functional>

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

namespace platform {

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
inline constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC_HANDLER | CLSCTX_SERVER;

// Only classes that serve many clients are supported; a single-use class is E_INVALIDARG.
inline constexpr DWORD REGCLS_SINGLEUSE = 0;
inline constexpr DWORD REGCLS_MULTIPLEUSE = 1;
inline constexpr DWORD REGCLS_MULTI_SEPARATE = 2;

// Adds the class object (normally an IClassFactory) under rclsid; *lpdwRegister := the cookie for
// revoking it. CO_E_OBJISREG when the class is offered already. dwClsContext must name
// CLSCTX_INPROC_SERVER or CLSCTX_LOCAL_SERVER; the latter marks a class that other processes may
// reach through the local-server transport.
HRESULT CoRegisterClassObject(REFCLSID rclsid, IUnknown* pUnk, DWORD dwClsContext, DWORD flags,
                              DWORD* lpdwRegister);
// CO_E_OBJNOTREG for an unknown cookie.
HRESULT CoRevokeClassObject(DWORD dwRegister);

// The class object's interface riid: from the table when the context names an in-process or
// local server, else from the activator when it names a local server; REGDB_E_CLASSNOTREG when
// neither has it.
HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, REFIID riid, void** ppv);

// A new object of the class through its IClassFactory.
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, void** ppv);

// Fetches the class object of a class served by another process (starting it if need be).
// An empty function removes the activator.
using LocalServerActivator = std::function<HRESULT(REFCLSID rclsid, REFIID riid, void** ppv)>;
void SetLocalServerActivator(LocalServerActivator activator);

}  // namespace platform
