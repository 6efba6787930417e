/*
 * Turns callbacks into plain strings that a test can compare whole, with one mutex between the
 * thread that delivers them and the test that reads them. A test makes the sink, connects it with
 * AdviseOn, keeping the connection point if it means to unadvise later, and then reads copies of
 * the records.
 */
#pragma once
// What the transport tests share: a client-side data and shutdown sink that records what reaches
// it, and the place of the helper programs.

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/com_object.h"
#include "platform/com/connection_point_interfaces.h"
#include "platform/com/data_change_callback.h"
#include "platform/com/opc_common_interfaces.h"
#include "platform/com/opc_io_interfaces.h"
#include "platform/com/utf16.h"
#include "platform/com/variant_convert.h"

namespace platform {

class RecordingSink : public ComObject<DataChangeCallback, IOPCShutdown> {
  public:
    HRESULT OnDataChange(DWORD, OPCHANDLE, HRESULT, HRESULT, DWORD dwCount, OPCHANDLE* phClientItems,
                         VARIANT* pvValues, WORD* pwQualities, FILETIME*, HRESULT*) override {
        std::lock_guard lock(mutex_);
        // One entry per item: client handle 42 with the string "meter one" and good quality gives
        // "42=meter one good". A double is printed with six decimals, so 1.5 reads "1.500000";
        // other types leave the value blank.
        for (DWORD i = 0; i < dwCount; ++i) {
            std::string text = std::to_string(phClientItems[i]) + "=";
            if (pvValues[i].vt == VT_BSTR)
                text += Utf16ToUtf8(BstrView(pvValues[i].bstrVal));
            else if (pvValues[i].vt == VT_R8)
                text += std::to_string(pvValues[i].dblVal);
            // The whole quality word is compared, so anything but exactly OPC_QUALITY_GOOD is
            // recorded as bad.
            text += pwQualities[i] == OPC_QUALITY_GOOD ? " good" : " bad";
            changes_.push_back(text);
        }
        return S_OK;
    }
    HRESULT ShutdownRequest(LPCWSTR szReason) override {
        std::lock_guard lock(mutex_);
        shutdowns_.push_back(Utf16ToUtf8(WideView(szReason)));
        return S_OK;
    }

    // Returns a copy made under the lock; a reference would let the test read the vector while a
    // callback appends to it.
    std::vector<std::string> changes() {
        std::lock_guard lock(mutex_);
        return changes_;
    }
    std::vector<std::string> shutdowns() {
        std::lock_guard lock(mutex_);
        return shutdowns_;
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> changes_;
    std::vector<std::string> shutdowns_;
};

// Advises the sink on the object's connection point for iid; the cookie, or 0.
inline DWORD AdviseOn(IUnknown* object, REFIID iid, IUnknown* sink,
                      ComPtr<IConnectionPoint>* point_out = nullptr) {
    ComPtr<IConnectionPointContainer> container = ComPtr<IUnknown>(object).As<IConnectionPointContainer>();
    ComPtr<IConnectionPoint> point;
    DWORD cookie = 0;
    // A missing container, an unknown iid and a refused sink all give 0, and point_out is then
    // left untouched.
    if (!container || FAILED(container->FindConnectionPoint(iid, point.ReleaseAndGetAddressOf())) ||
        FAILED(point->Advise(sink, &cookie)))
        return 0;
    if (point_out != nullptr)
        *point_out = point;
    return cookie;
}

// Without the variable the program is looked for in the current directory: "./" and the name.
inline std::string HelperProgram(const std::string& name) {
    const char* bin = std::getenv("TRELMO_BIN_DIR");
    return std::string(bin != nullptr ? bin : ".") + "/" + name;
}

}  // namespace platform
