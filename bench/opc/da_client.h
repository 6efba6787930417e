#pragma once
// A DA client of the benchmarks, in process: groups of active items with a callback that counts
// what arrives (and hands each value on, for latency runs).

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/com/class_objects.h"
#include "platform/com/com_object.h"
#include "platform/com/connection_point_interfaces.h"
#include "platform/com/data_change_callback.h"
#include "platform/com/opc_group_interfaces.h"
#include "platform/com/opc_io_interfaces.h"
#include "platform/com/opc_server_interfaces.h"
#include "platform/com/task_allocator.h"
#include "platform/com/utf16.h"
#include "trelmo/opc/class_ids.h"

namespace bench {

using namespace platform;

// Counts what arrives; a latency run also notes when each value arrived.
class CountingCallback final : public ComObject<DataChangeCallback> {
  public:
    HRESULT OnDataChange(DWORD, OPCHANDLE, HRESULT, HRESULT, DWORD dwCount, OPCHANDLE*, VARIANT* pvValues,
                         WORD*, FILETIME*, HRESULT*) override {
        ++callbacks;
        values += dwCount;
        if (on_value)
            for (DWORD i = 0; i < dwCount; ++i)
                on_value(pvValues[i].dblVal);
        return S_OK;
    }

    std::atomic<uint64_t> callbacks{0};
    std::atomic<uint64_t> values{0};
    std::function<void(double)> on_value;
};

// A client's group of active items on tags first..first+count-1, with the callback advised.
struct ClientGroup {
    ClientGroup(IOPCServer& server, int index, int first, int count, IUnknown& sink) {
        OPCHANDLE handle = 0;
        DWORD rate = 0;
        const std::u16string name = u"g" + Utf8ToUtf16(std::to_string(index));
        server.AddGroup(name.c_str(), 1, 100, 1, nullptr, nullptr, 0, &handle, &rate, IID_IOPCItemMgt,
                        reinterpret_cast<LPUNKNOWN*>(items.ReleaseAndGetAddressOf()));
        std::vector<std::u16string> ids;
        std::vector<OPCITEMDEF> defs(static_cast<std::size_t>(count));
        ids.reserve(defs.size());
        for (int i = 0; i < count; ++i) {
            ids.push_back(u"T" + Utf8ToUtf16(std::to_string(first + i)));
            defs[static_cast<std::size_t>(i)].szItemID = ids.back().data();
            defs[static_cast<std::size_t>(i)].bActive = 1;
            defs[static_cast<std::size_t>(i)].hClient = static_cast<OPCHANDLE>(i + 1);
        }
        OPCITEMRESULT* results = nullptr;
        HRESULT* errors = nullptr;
        items->AddItems(static_cast<DWORD>(count), defs.data(), &results, &errors);
        CoTaskMemFree(results);
        CoTaskMemFree(errors);
        ComPtr<IConnectionPoint> point;
        items.As<IConnectionPointContainer>()->FindConnectionPoint(IID_IOPCDataCallback,
                                                                   point.ReleaseAndGetAddressOf());
        DWORD cookie = 0;
        point->Advise(&sink, &cookie);
    }
    ComPtr<IOPCItemMgt> items;
};

inline ComPtr<IOPCServer> Connect() {
    ComPtr<IOPCServer> server;
    CoCreateInstance(trelmo::CLSID_OPCDataAccess20, nullptr, CLSCTX_ALL, IID_IOPCServer,
                     server.ReleaseAndGetVoidAddressOf());
    return server;
}

}  // namespace bench
