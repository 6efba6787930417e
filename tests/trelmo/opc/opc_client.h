/*
 * Connect yields a server pointer, Add_Group turns that into a group, and Add_Items fills the
 * group and returns the server handles that Read_Sync and Write_Sync take. Advise attaches a
 * RecordingCallback to the group; its calls become CallbackRecords under a mutex, which a test
 * copies with Records or awaits with Wait_For. Results carry their HRESULT next to the copied
 * data, so a test can examine refused calls as well as successful ones. The helpers that take over
 * a server allocation copy it first and free it before returning.
 */
#pragma once
// An OPC client in miniature, as a SCADA program would be written against the interfaces: it creates
// the server by class ID (or, built with OPC_CLIENT_OVER_SOCKET, through the local-server transport,
// server_socket.h), and every array, string and value it is handed it copies and frees at once, so
// the task allocator's counters show what the server left behind.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/class_factory.h"
#include "platform/com/class_objects.h"
#include "platform/com/com_object.h"
#include "platform/com/connection_point_interfaces.h"
#include "platform/com/enumerators.h"
#include "platform/com/opc_browse_interfaces.h"
#include "platform/com/opc_common_interfaces.h"
#include "platform/com/opc_group_interfaces.h"
#include "platform/com/opc_io_interfaces.h"
#include "platform/com/opc_server_interfaces.h"
#ifdef OPC_CLIENT_OVER_SOCKET
#include "platform/com/remote/activation.h"
#endif
#include "platform/com/task_allocator.h"
#include "platform/com/utf16.h"
#include "trelmo/opc/class_ids.h"

namespace trelmo::testing {

using namespace platform;

// One entry of a read, a callback or a state, copied out of the server's arrays.
struct ItemResult {
    // The handle the client chose when it added the item, not the server's handle; callbacks and
    // reads identify items by it.
    OPCHANDLE hClient = 0;
    Variant value;
    WORD quality = 0;
    FILETIME time{};
    HRESULT error = S_OK;
};

// A WriteComplete record has no quality of its own: master_quality is then S_OK, and its entries
// carry only the client handle and the error.
struct CallbackRecord {
    enum Kind { DataChange, ReadComplete, WriteComplete };
    Kind kind;
    DWORD transaction;
    OPCHANDLE hGroup;
    HRESULT master_quality;
    HRESULT master_error;
    std::vector<ItemResult> entries;
};

// A data callback sink that records every call; `during` runs inside the call, as a client that
// calls back into the server from its callback.
class RecordingCallback final : public ComObject<IOPCDataCallback> {
  public:
    HRESULT OnDataChange(DWORD dwTransid, OPCHANDLE hGroup, HRESULT hrMasterquality, HRESULT hrMastererror,
                         DWORD dwCount, OPCHANDLE* phClientItems, VARIANT* pvValues, WORD* pwQualities,
                         FILETIME* pftTimeStamps, HRESULT* pErrors) override {
        return Record(CallbackRecord::DataChange, dwTransid, hGroup, hrMasterquality, hrMastererror, dwCount,
                      phClientItems, pvValues, pwQualities, pftTimeStamps, pErrors);
    }
    HRESULT OnReadComplete(DWORD dwTransid, OPCHANDLE hGroup, HRESULT hrMasterquality, HRESULT hrMastererror,
                           DWORD dwCount, OPCHANDLE* phClientItems, VARIANT* pvValues, WORD* pwQualities,
                           FILETIME* pftTimeStamps, HRESULT* pErrors) override {
        return Record(CallbackRecord::ReadComplete, dwTransid, hGroup, hrMasterquality, hrMastererror,
                      dwCount, phClientItems, pvValues, pwQualities, pftTimeStamps, pErrors);
    }
    HRESULT OnWriteComplete(DWORD dwTransid, OPCHANDLE hGroup, HRESULT hrMastererr, DWORD dwCount,
                            OPCHANDLE* pClienthandles, HRESULT* pErrors) override {
        // Passing null for the values is enough, since Record looks at qualities and times only
        // when values are present.
        return Record(CallbackRecord::WriteComplete, dwTransid, hGroup, S_OK, hrMastererr, dwCount,
                      pClienthandles, nullptr, nullptr, nullptr, pErrors);
    }
    HRESULT OnCancelComplete(DWORD, OPCHANDLE) override {
        // Marks the running test as failed without ending it, so the server still gets a normal
        // answer.
        ADD_FAILURE() << "OnCancelComplete is never sent";
        return S_OK;
    }

    // Returns a copy made under the lock, so a test can walk it while further callbacks arrive.
    std::vector<CallbackRecord> Records() {
        const std::lock_guard lock(mutex_);
        return records_;
    }
    std::size_t Count() {
        const std::lock_guard lock(mutex_);
        return records_.size();
    }
    // True as soon as the records satisfy `done`, false after `patience`.
    bool Wait_For(const std::function<bool(const std::vector<CallbackRecord>&)>& done,
                  std::chrono::milliseconds patience) {
        std::unique_lock lock(mutex_);
        // The predicate runs with mutex_ held, so it must judge the vector it is given and not
        // call Records or Count, which would lock the same mutex again. It is tested before the
        // first wait, so records that arrived earlier count too.
        return changed_.wait_for(lock, patience, [&] { return done(records_); });
    }

    // Read without the lock, so set it before the sink is advised. While it runs, the current call
    // is not yet in Records or Count.
    std::function<void(const CallbackRecord&)> during;

  private:
    // The arrays belong to the caller and are neither freed nor adopted here, unlike the
    // out-arrays in Read_Sync. handles and errors need count elements; a count of zero gives a
    // record without entries.
    HRESULT Record(CallbackRecord::Kind kind, DWORD transaction, OPCHANDLE hGroup, HRESULT quality,
                   HRESULT error, DWORD count, const OPCHANDLE* handles, const VARIANT* values,
                   const WORD* qualities, const FILETIME* times, const HRESULT* errors) {
        CallbackRecord record{kind, transaction, hGroup, quality, error, {}};
        for (DWORD i = 0; i < count; ++i) {
            ItemResult& entry = record.entries.emplace_back();
            entry.hClient = handles[i];
            entry.error = errors[i];
            if (values != nullptr) {
                entry.value = Variant(values[i]);
                entry.quality = qualities[i];
                entry.time = times[i];
            }
        }
        // Runs before the lock is taken, so the hook can call Records, Count or the server, even
        // if that leads to another callback, without deadlocking on mutex_. A waiter therefore
        // sees a record only once its hook has finished.
        if (during)
            during(record);
        const std::lock_guard lock(mutex_);
        records_.push_back(std::move(record));
        changed_.notify_all();
        return S_OK;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<CallbackRecord> records_;
};

// ---- Calls as a client makes them, freeing what the server hands out ----

// True when the client reaches the server through the local-server transport.
#ifdef OPC_CLIENT_OVER_SOCKET
inline constexpr bool kOverSocket = true;
#else
inline constexpr bool kOverSocket = false;
#endif

// The class socket the server is offered on while a test serves it there.
inline std::string& Server_Socket() {
    // A static local of an inline function is one object for the whole program, so each source
    // file including this header sees the same path.
    static std::string path;
    return path;
}

inline ComPtr<IOPCServer> Connect() {
    ComPtr<IClassFactory> factory;
#ifdef OPC_CLIENT_OVER_SOCKET
    EXPECT_EQ(
        ConnectClassObject(Server_Socket(), IID_IClassFactory, factory.ReleaseAndGetVoidAddressOf(), {}),
        S_OK);
#else
    EXPECT_EQ(CoGetClassObject(CLSID_OPCDataAccess20, CLSCTX_ALL, IID_IClassFactory,
                               factory.ReleaseAndGetVoidAddressOf()),
              S_OK);
#endif
    ComPtr<IOPCServer> server;
    // A failed expectation does not stop the function, so this check prevents a call through a
    // null factory. The caller then receives a null server pointer.
    if (factory) {
        EXPECT_EQ(factory->CreateInstance(nullptr, IID_IOPCServer, server.ReleaseAndGetVoidAddressOf()),
                  S_OK);
    }
    return server;
}

struct AddedGroup {
    HRESULT hr = E_FAIL;
    ComPtr<IOPCItemMgt> items;
    OPCHANDLE handle = 0;
    DWORD revised_rate = 0;
};

// The client handle, 77 by default, comes back as hGroup in callbacks, while the handle in the
// result is the server's own. The rate is requested in milliseconds, and revised_rate holds what
// the server granted. hr is not checked here, so tests can provoke refusals.
inline AddedGroup Add_Group(IOPCServer& server, const std::u16string& name, bool active = true,
                            DWORD rate = 1000, OPCHANDLE client = 77) {
    AddedGroup group;
    group.hr = server.AddGroup(name.c_str(), active ? 1 : 0, rate, client, nullptr, nullptr, 0, &group.handle,
                               &group.revised_rate, IID_IOPCItemMgt,
                               reinterpret_cast<LPUNKNOWN*>(group.items.ReleaseAndGetAddressOf()));
    return group;
}

struct AddedItems {
    HRESULT hr = E_FAIL;
    std::vector<OPCITEMRESULT> results;  // blobs are always null
    std::vector<HRESULT> errors;
    // Keeps one handle per requested ID, in order, including items that were refused; consult
    // errors before using a handle.
    std::vector<OPCHANDLE> Handles() const {
        std::vector<OPCHANDLE> handles;
        for (const OPCITEMRESULT& result : results)
            handles.push_back(result.hServer);
        return handles;
    }
};

// Client handles are 1, 2, ... in the order of the IDs.
inline AddedItems Add_Items(IOPCItemMgt& group, const std::vector<std::u16string>& ids, bool active = true,
                            VARTYPE requested = VT_EMPTY) {
    // Value-initialised, so the blob fields not set below are zero and null.
    std::vector<OPCITEMDEF> defs(ids.size());
    std::u16string path = u"";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // The interface takes non-const strings, hence the cast. The pointers lead into ids, which
        // outlives the call.
        defs[i].szItemID = const_cast<LPWSTR>(ids[i].c_str());
        defs[i].szAccessPath = path.data();
        defs[i].bActive = active ? 1 : 0;
        defs[i].hClient = static_cast<OPCHANDLE>(i + 1);
        defs[i].vtRequestedDataType = requested;
    }
    AddedItems added;
    OPCITEMRESULT* results = nullptr;
    HRESULT* errors = nullptr;
    added.hr = group.AddItems(static_cast<DWORD>(defs.size()), defs.data(), &results, &errors);
    // S_FALSE also counts as success: some items were refused, yet both arrays are filled. For
    // three IDs with one refused, results and errors still have three elements each.
    if (SUCCEEDED(added.hr)) {
        added.results.assign(results, results + ids.size());
        added.errors.assign(errors, errors + ids.size());
    }
    // Freed on the failure path too; CoTaskMemFree ignores null.
    CoTaskMemFree(results);
    CoTaskMemFree(errors);
    return added;
}

// Per-handle errors of the item calls that return only those.
inline std::vector<HRESULT> Take_Errors(HRESULT* errors, std::size_t count) {
    // A null array gives an empty vector, so check the size before indexing. The count must be the
    // number of handles passed to the call.
    std::vector<HRESULT> copy;
    if (errors != nullptr)
        copy.assign(errors, errors + count);
    CoTaskMemFree(errors);
    return copy;
}

struct SyncRead {
    HRESULT hr = E_FAIL;
    std::vector<ItemResult> items;
};

// The handles are taken by value because Read wants a non-const pointer. Items stays empty when
// the call fails; on S_FALSE there is one entry per handle, each with its own error.
inline SyncRead Read_Sync(IOPCSyncIO& io, OPCDATASOURCE source, std::vector<OPCHANDLE> handles) {
    SyncRead read;
    OPCITEMSTATE* states = nullptr;
    HRESULT* errors = nullptr;
    read.hr = io.Read(source, static_cast<DWORD>(handles.size()), handles.data(), &states, &errors);
    if (SUCCEEDED(read.hr))
        for (std::size_t i = 0; i < handles.size(); ++i) {
            ItemResult& item = read.items.emplace_back();
            item.hClient = states[i].hClient;
            // Adopting moves ownership of the value's contents, such as a string, into the
            // Variant. That is why only the array block is freed below, with no clearing of its
            // elements.
            item.value = Variant::Adopt(states[i].vDataValue);
            item.quality = states[i].wQuality;
            item.time = states[i].ftTimeStamp;
            item.error = errors[i];
        }
    CoTaskMemFree(states);
    CoTaskMemFree(errors);
    return read;
}

inline std::pair<HRESULT, std::vector<HRESULT>> Write_Sync(IOPCSyncIO& io, std::vector<OPCHANDLE> handles,
                                                           std::vector<Variant> values) {
    // These are plain struct copies that share their contents with values, which remains the
    // owner, so raw must not be cleared. There must be at least as many values as handles, since
    // the handle count is passed for both arrays.
    std::vector<VARIANT> raw;
    for (const Variant& value : values)
        raw.push_back(value.get());
    HRESULT* errors = nullptr;
    const HRESULT hr = io.Write(static_cast<DWORD>(handles.size()), handles.data(), raw.data(), &errors);
    return {hr, Take_Errors(errors, handles.size())};
}

// Advises the sink on the group; the cookie for Unadvise.
inline DWORD Advise(IUnknown& group, IUnknown& sink) {
    ComPtr<IConnectionPointContainer> container;
    EXPECT_EQ(group.QueryInterface(IID_IConnectionPointContainer, container.ReleaseAndGetVoidAddressOf()),
              S_OK);
    ComPtr<IConnectionPoint> point;
    EXPECT_EQ(container->FindConnectionPoint(IID_IOPCDataCallback, point.ReleaseAndGetAddressOf()), S_OK);
    DWORD cookie = 0;
    EXPECT_EQ(point->Advise(&sink, &cookie), S_OK);
    return cookie;
}

// Returns the result unchecked, so a test can also try a cookie that is not valid.
inline HRESULT Unadvise(IUnknown& group, DWORD cookie) {
    ComPtr<IConnectionPointContainer> container;
    group.QueryInterface(IID_IConnectionPointContainer, container.ReleaseAndGetVoidAddressOf());
    ComPtr<IConnectionPoint> point;
    container->FindConnectionPoint(IID_IOPCDataCallback, point.ReleaseAndGetAddressOf());
    return point->Unadvise(cookie);
}

// Every string left in the enumerator, in order.
inline std::vector<std::string> Strings(IEnumString& strings) {
    std::vector<std::string> all;
    LPOLESTR batch[4] = {};
    ULONG fetched = 0;
    HRESULT hr = S_OK;
    // Next returns S_FALSE when it delivers fewer than asked, and those strings are still taken
    // before the loop ends. Nine strings arrive as 4, 4 and 1; eight as 4, 4 and 0.
    while (hr == S_OK) {
        hr = strings.Next(4, batch, &fetched);
        for (ULONG i = 0; i < fetched; ++i) {
            all.push_back(Utf16ToUtf8(WideView(batch[i])));
            CoTaskMemFree(batch[i]);
        }
    }
    return all;
}

// Takes ownership of the text, so the caller must not use or free the pointer afterwards.
inline std::string Take_String(LPWSTR text) {
    std::string copy = Utf16ToUtf8(WideView(text));
    CoTaskMemFree(text);
    return copy;
}

template <class I>
ComPtr<I> As(const ComPtr<IOPCItemMgt>& group) {
    return group.As<I>();
}

}  // namespace trelmo::testing
