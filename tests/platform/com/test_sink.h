#pragma once
// A client's shutdown sink that records the requests it gets.

#include <atomic>
#include <string>

#include "platform/com/com_object.h"
#include "platform/com/opc_common_interfaces.h"
#include "platform/com/utf16.h"

namespace platform {

class ShutdownSink : public ComObject<IOPCShutdown> {
  public:
    HRESULT ShutdownRequest(LPCWSTR szReason) override {
        last_reason = Utf16ToUtf8(WideView(szReason));
        ++requests;
        return S_OK;
    }

    std::string last_reason;
    std::atomic<int> requests{0};
};

// The count after one more AddRef and its Release.
inline ULONG RefsOf(IUnknown* p) {
    p->AddRef();
    return p->Release();
}

}  // namespace platform
