/*
 * Carries out the commands of an OPC Data Access 2.0 client: listing servers, showing status,
 * browsing, reading, writing and watching items. Apart from the listing, which needs only the
 * registry, each command opens the server by its ProgID first and passes a failure code straight
 * back. Read, write and watch then go through a group created for that call, whose parallel lists
 * hold only the items the server accepted. Results go to `out` and diagnostics to `err`, while the
 * returned code tells the kinds of failure apart. Watching adds a sink that the server calls back
 * while the command's own loop polls for an end.
 */
#include "tools/opcclient/opc_client.h"

#include <condition_variable>
#include <mutex>
#include <ostream>

#include "platform/com/class_objects.h"
#include "platform/com/com_object.h"
#include "platform/com/connection_point_interfaces.h"
#include "platform/com/data_change_callback.h"
#include "platform/com/enumerators.h"
#include "platform/com/opc_browse_interfaces.h"
#include "platform/com/opc_common_interfaces.h"
#include "platform/com/opc_group_interfaces.h"
#include "platform/com/opc_io_interfaces.h"
#include "platform/com/opc_server_interfaces.h"
#include "platform/com/task_allocator.h"
#include "platform/com/utf16.h"
#include "platform/registry/component_categories.h"
#include "tools/opcclient/value_text.h"

namespace opcclient {

using namespace platform;

namespace {

// Frees task allocator memory handed out by a call when the scope ends.
template <class T>
struct TaskMemory {
    // Stays null until a call fills it through its address; freeing null does nothing, so a failed
    // call needs no special case.
    T* p = nullptr;
    TaskMemory() = default;
    // A copy would make two owners free the same block.
    TaskMemory(const TaskMemory&) = delete;
    ~TaskMemory() { CoTaskMemFree(p); }
};

// Takes ownership: the text is copied to UTF-8 first and the COM block freed after, so the caller
// must not use or free the pointer again.
std::string TakeString(LPWSTR text) {
    std::string result = Utf16ToUtf8(WideView(text));
    CoTaskMemFree(text);
    return result;
}

// Resolves the ProgID to a class id through the registry passed in, then activates the server out
// of process. A missing entry, text that is no GUID and a failed activation all end in
// kUnknownServer; only the message differs. `server` is usable only after kOk.
int OpenServer(const Registry& registry, const std::string& prog_id, ComPtr<IOPCServer>& server,
               std::ostream& err) {
    CLSID clsid{};
    const std::optional<std::string> text = registry.GetValue(prog_id + "\\Clsid");
    const std::optional<GUID> guid =
        text && RegistryData::ValidPath(prog_id) ? GuidFromString(*text) : std::nullopt;
    if (!guid) {
        err << "unknown server: " << prog_id << "\n";
        return kUnknownServer;
    }
    clsid = *guid;
    const HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IOPCServer,
                                        server.ReleaseAndGetVoidAddressOf());
    if (FAILED(hr)) {
        err << "cannot reach server " << prog_id << ": " << HresultText(hr) << "\n";
        return kUnknownServer;
    }
    return kOk;
}

// A private group with the items that exist; unknown items are reported.
struct ItemGroup {
    // Held as IUnknown; callers ask it for the item management or synchronous I/O interface when
    // they need one.
    ComPtr<IUnknown> group;
    // Needed by RemoveGroup, which takes the server's handle and not the interface pointer.
    OPCHANDLE server_handle = 0;
    // This list and the two below grow together, so one index fits all three. It is not an index
    // into the names asked for: with A, B, C asked and B unknown, C sits at 1 here.
    std::vector<std::string> ids;    // the items found, in the order asked
    std::vector<OPCHANDLE> handles;  // their server handles
    std::vector<VARTYPE> types;      // their canonical types
    // Turns false on the first rejected item, while the accepted ones remain usable; callers
    // derive kUnknownItem from it.
    bool all_found = true;
};

// Creates the group and adds the items in one call. Unknown items do not fail it: they are
// reported and left out, so success can still mean empty lists. One-shot reads and writes pass an
// inactive group with rate 0; only a subscription needs an active one.
HRESULT MakeGroup(IOPCServer* server, const std::vector<std::string>& items, bool active, DWORD rate,
                  ItemGroup& made, std::ostream& err) {
    DWORD revised = 0;
    HRESULT hr =
        server->AddGroup(u"opcclient", active ? 1 : 0, rate, 0, nullptr, nullptr, 0, &made.server_handle,
                         &revised, IID_IOPCItemMgt, made.group.ReleaseAndGetAddressOf());
    if (FAILED(hr)) {
        err << "the server refused a group: " << HresultText(hr) << "\n";
        return hr;
    }
    std::vector<std::u16string> ids;
    std::vector<OPCITEMDEF> defs(items.size());
    for (const std::string& item : items)
        ids.push_back(Utf8ToUtf16(item));
    // The definitions point into the strings of `ids`, so this loop runs only after that vector is
    // complete. Growing it moves the strings, and a short string keeps its characters inside the
    // object, so an earlier pointer would dangle.
    for (std::size_t i = 0; i < items.size(); ++i) {
        defs[i].szAccessPath = const_cast<LPWSTR>(u"");
        defs[i].szItemID = ids[i].data();
        defs[i].bActive = 1;
        // The client handle is the position in the full list asked for, rejected items included.
        // With A, B, C asked and B unknown, C keeps handle 2, and data callbacks return that
        // number.
        defs[i].hClient = static_cast<OPCHANDLE>(i);
    }
    OPCITEMRESULT* results = nullptr;
    HRESULT* errors = nullptr;
    const ComPtr<IOPCItemMgt> item_mgt = made.group.As<IOPCItemMgt>();
    hr = item_mgt->AddItems(static_cast<DWORD>(defs.size()), defs.data(), &results, &errors);
    // Catches only failure of the whole call. When some items are rejected the server answers
    // S_FALSE, which FAILED lets through, and the codes per item tell which.
    if (FAILED(hr)) {
        err << "the server refused the items: " << HresultText(hr) << "\n";
        return hr;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (FAILED(errors[i])) {
            err << "unknown item: " << items[i] << " (" << HresultText(errors[i]) << ")\n";
            made.all_found = false;
            continue;
        }
        made.ids.push_back(items[i]);
        made.handles.push_back(results[i].hServer);
        made.types.push_back(results[i].vtCanonicalDataType);
        // The blob is a separate allocation per item, so it has to go before the array that holds
        // its pointer.
        CoTaskMemFree(results[i].pBlob);
    }
    CoTaskMemFree(results);
    CoTaskMemFree(errors);
    return S_OK;
}

// One tab-separated line of item, value, quality and time, shared by reading and watching so both
// print the same form. It does not flush.
void PrintItemLine(std::ostream& out, const std::string& item, const VARIANT& value, WORD quality,
                   const FILETIME& time) {
    out << item << '\t' << ValueText(value) << '\t' << QualityText(quality) << '\t' << TimeText(time) << '\n';
}

// Receives the subscription's values and the server's shutdown request.
class WatchSink : public ComObject<DataChangeCallback, IOPCShutdown> {
  public:
    // Copies the names but keeps only a reference to the stream, which must outlive every
    // callback.
    WatchSink(const std::vector<std::string>& ids, std::ostream& out) : ids_(ids), out_(out) {}

    HRESULT OnDataChange(DWORD, OPCHANDLE, HRESULT, HRESULT, DWORD dwCount, OPCHANDLE* phClientItems,
                         VARIANT* pvValues, WORD* pwQualities, FILETIME* pftTimeStamps, HRESULT*) override {
        // Callbacks can arrive on a different thread from the one waiting for shutdown; the lock
        // also keeps the lines of two batches from mixing.
        std::lock_guard lock(mutex_);
        for (DWORD i = 0; i < dwCount; ++i) {
            const OPCHANDLE h = phClientItems[i];
            // The handle comes from the server, so it is checked before it indexes the names; one
            // out of range prints as "?".
            PrintItemLine(out_, h < ids_.size() ? ids_[h] : "?", pvValues[i], pwQualities[i],
                          pftTimeStamps[i]);
        }
        // Flushed once per batch, so values show up promptly even when the output is a pipe or
        // file.
        out_.flush();
        return S_OK;
    }
    HRESULT ShutdownRequest(LPCWSTR szReason) override {
        std::lock_guard lock(mutex_);
        // Stored before the notification and under the same mutex, so the waiting thread cannot
        // miss it.
        reason_ = Utf16ToUtf8(WideView(szReason));
        shutdown_.notify_all();
        return S_OK;
    }

    // The shutdown reason once the server sent one, waiting at most `patience` for it.
    std::optional<std::string> WaitForShutdown(std::chrono::milliseconds patience) {
        std::unique_lock lock(mutex_);
        // The predicate covers spurious wake-ups and a request that came before the wait began; in
        // the latter case this returns at once. The reason is never cleared, so later calls return
        // it too.
        shutdown_.wait_for(lock, patience, [&] { return reason_.has_value(); });
        return reason_;
    }

  private:
    std::vector<std::string> ids_;
    std::ostream& out_;
    std::mutex mutex_;
    std::condition_variable shutdown_;
    std::optional<std::string> reason_;
};

// Connects the sink to the object's connection point for `iid`. Returns null if the object has no
// container, lacks that point or refuses the sink; `cookie` is meaningful only with a non-null
// result, and both are needed to disconnect.
ComPtr<IConnectionPoint> Advise(IUnknown* object, REFIID iid, IUnknown* sink, DWORD& cookie) {
    const ComPtr<IConnectionPointContainer> container =
        ComPtr<IUnknown>(object).As<IConnectionPointContainer>();
    ComPtr<IConnectionPoint> point;
    if (!container || FAILED(container->FindConnectionPoint(iid, point.ReleaseAndGetAddressOf())) ||
        FAILED(point->Advise(sink, &cookie)))
        return nullptr;
    return point;
}

}  // namespace

// Works from a single registry snapshot and starts no server. Finding none is reported on `err`
// but still counts as success.
int ListServers(const Registry& registry, std::ostream& out, std::ostream& err) {
    const RegistryData data = registry.Read();
    const std::vector<CLSID> classes = ClassesImplementing(data, CATID_OPCDAServer20);
    if (classes.empty())
        err << "no OPC Data Access 2.0 servers are registered\n";
    for (const CLSID& clsid : classes) {
        const std::string key = "CLSID\\" + GuidToString(clsid);
        // A class without a ProgID is listed by its GUID, and one without a description gets an
        // empty second column.
        out << data.GetValue(key + "\\ProgID", "").value_or(GuidToString(clsid)) << '\t'
            << data.GetValue(key, "").value_or("") << '\n';
    }
    return kOk;
}

int ShowStatus(const Registry& registry, const std::string& prog_id, std::ostream& out, std::ostream& err) {
    ComPtr<IOPCServer> server;
    if (const int status = OpenServer(registry, prog_id, server, err); status != kOk)
        return status;
    // Frees the status structure on every way out. The vendor string inside is an allocation of
    // its own, which TakeString frees below.
    TaskMemory<OPCSERVERSTATUS> status;
    const HRESULT hr = server->GetStatus(&status.p);
    if (FAILED(hr)) {
        err << "GetStatus failed: " << HresultText(hr) << "\n";
        return kFailed;
    }
    // Indexed by the server state, whose values start at 1: state 3 prints "no configuration". The
    // entry at 0 only fills the gap, and states above OPC_STATUS_TEST never reach the table.
    static const char* const kStates[] = {"?", "running", "failed", "no configuration", "suspended", "test"};
    const OPCSERVERSTATE state = status.p->dwServerState;
    out << "server: " << prog_id << "\n"
        << "state: " << (state <= OPC_STATUS_TEST ? kStates[state] : "?") << "\n"
        << "vendor: " << TakeString(status.p->szVendorInfo) << "\n"
        << "version: " << status.p->wMajorVersion << '.' << status.p->wMinorVersion << '.'
        << status.p->wBuildNumber << "\n"
        << "groups: " << status.p->dwGroupCount << "\n"
        << "start time: " << TimeText(status.p->ftStartTime) << "\n"
        << "current time: " << TimeText(status.p->ftCurrentTime) << "\n"
        << "last update: " << TimeText(status.p->ftLastUpdateTime) << "\n";
    return kOk;
}

// Lists a single level, the root or the given branch, without descending further: branches first,
// then items.
int Browse(const Registry& registry, const std::string& prog_id, const std::optional<std::string>& branch,
           std::ostream& out, std::ostream& err) {
    ComPtr<IOPCServer> server;
    if (const int status = OpenServer(registry, prog_id, server, err); status != kOk)
        return status;
    const ComPtr<IOPCBrowseServerAddressSpace> browse = server.As<IOPCBrowseServerAddressSpace>();
    if (!browse) {
        err << "the server offers no browsing\n";
        return kFailed;
    }
    // The browse position is state kept by the server object. The object was just created, so the
    // move starts from the root.
    if (branch && FAILED(browse->ChangeBrowsePosition(OPC_BROWSE_DOWN, Utf8ToUtf16(*branch).c_str()))) {
        err << "unknown branch: " << *branch << "\n";
        return kUnknownItem;
    }
    for (const OPCBROWSETYPE type : {OPC_BRANCH, OPC_LEAF}) {
        ComPtr<IEnumString> names;
        // A level with no entries of this type may come back as success without an enumerator,
        // hence the extra null test; the other type is still listed.
        if (FAILED(browse->BrowseOPCItemIDs(type, u"", VT_EMPTY, 0, names.ReleaseAndGetAddressOf())) ||
            !names)
            continue;
        LPOLESTR name = nullptr;
        ULONG fetched = 0;
        while (names->Next(1, &name, &fetched) == S_OK && fetched == 1) {
            if (type == OPC_BRANCH) {
                // TakeString frees the name here, so the `continue` must skip the free at the end
                // of the loop body.
                out << "branch\t" << TakeString(name) << "\n";
                continue;
            }
            LPWSTR id = nullptr;
            // A leaf name is only relative to the current branch; the server turns it into the
            // full item id that reading and writing expect. A leaf it cannot translate is left
            // out.
            if (SUCCEEDED(browse->GetItemID(name, &id)))
                out << "item\t" << TakeString(id) << "\n";
            CoTaskMemFree(name);
        }
    }
    return kOk;
}

int ReadItems(const Registry& registry, const std::string& prog_id, const std::vector<std::string>& items,
              std::ostream& out, std::ostream& err) {
    ComPtr<IOPCServer> server;
    if (const int status = OpenServer(registry, prog_id, server, err); status != kOk)
        return status;
    ItemGroup group;
    if (FAILED(MakeGroup(server.Get(), items, false, 0, group, err)))
        return kFailed;
    // Unknown items do not stop the others from being read. A failed read later replaces this
    // code, so with one unknown item and one unreadable item the result is kFailed.
    int result = group.all_found ? kOk : kUnknownItem;
    if (!group.handles.empty()) {
        OPCITEMSTATE* states = nullptr;
        HRESULT* errors = nullptr;
        // Asks the device and not the server's cache; such a read does not depend on the group
        // being active, which is why an inactive group will do.
        const HRESULT hr = group.group.As<IOPCSyncIO>()->Read(
            OPC_DS_DEVICE, static_cast<DWORD>(group.handles.size()), group.handles.data(), &states, &errors);
        if (FAILED(hr)) {
            err << "read failed: " << HresultText(hr) << "\n";
            result = kFailed;
        } else {
            for (std::size_t i = 0; i < group.handles.size(); ++i) {
                if (FAILED(errors[i])) {
                    err << "cannot read " << group.ids[i] << ": " << HresultText(errors[i]) << "\n";
                    result = kFailed;
                } else {
                    PrintItemLine(out, group.ids[i], states[i].vDataValue, states[i].wQuality,
                                  states[i].ftTimeStamp);
                }
                // A value may own memory such as a string, which freeing the array alone would not
                // release.
                VariantClear(&states[i].vDataValue);
            }
            CoTaskMemFree(states);
            CoTaskMemFree(errors);
        }
    }
    server->RemoveGroup(group.server_handle, 0);
    return result;
}

int WriteItem(const Registry& registry, const std::string& prog_id, const std::string& item,
              const std::string& value, std::ostream& out, std::ostream& err) {
    ComPtr<IOPCServer> server;
    if (const int status = OpenServer(registry, prog_id, server, err); status != kOk)
        return status;
    ItemGroup group;
    if (FAILED(MakeGroup(server.Get(), {item}, false, 0, group, err)))
        return kFailed;
    // Stands if the item was rejected, in which case MakeGroup has already printed why.
    int result = kUnknownItem;
    if (!group.handles.empty()) {
        Variant typed;
        // The text is converted to the item's canonical type before anything is sent, so text that
        // does not fit yields kUsage and no write.
        if (!ParseValue(value, group.types[0], typed)) {
            err << "not a value for " << item << ": " << value << "\n";
            result = kUsage;
        } else {
            HRESULT* errors = nullptr;
            VARIANT raw = typed.get();
            const HRESULT hr = group.group.As<IOPCSyncIO>()->Write(1, group.handles.data(), &raw, &errors);
            // The error array exists only if the call itself succeeded, so it is read only then,
            // and before it is freed below. Either way a single code decides the outcome.
            const HRESULT item_hr = SUCCEEDED(hr) ? errors[0] : hr;
            CoTaskMemFree(errors);
            if (FAILED(item_hr)) {
                err << "write refused: " << item << " (" << HresultText(item_hr) << ")\n";
                result = kWriteRefused;
            } else {
                // Echoes the text as given; the value is not read back from the server.
                out << item << '\t' << value << "\twritten\n";
                result = kOk;
            }
        }
    }
    server->RemoveGroup(group.server_handle, 0);
    return result;
}

// Runs until the server announces its shutdown, stops answering or `stop_requested` returns true.
// Values are printed by the sink's callbacks, not by this loop.
int Watch(const Registry& registry, const std::string& prog_id, const std::vector<std::string>& items,
          const WatchOptions& options, std::ostream& out, std::ostream& err) {
    ComPtr<IOPCServer> server;
    if (const int status = OpenServer(registry, prog_id, server, err); status != kOk)
        return status;
    // Asked now: its calls tell whether the server is still there.
    const ComPtr<IOPCCommon> common = server.As<IOPCCommon>();
    if (!common) {
        err << "the server offers no IOPCCommon\n";
        return kFailed;
    }
    ItemGroup group;
    if (FAILED(MakeGroup(server.Get(), items, true, static_cast<DWORD>(options.rate.count()), group, err)))
        return kFailed;
    // With some items found the watch goes on and the missing ones only affect the final code;
    // with none there is nothing to subscribe to.
    if (group.handles.empty()) {
        server->RemoveGroup(group.server_handle, 0);
        return kUnknownItem;
    }
    // The client handles of the group's items index the full list of names asked for.
    const ComPtr<WatchSink> sink = MakeComObject<WatchSink>(items, out);
    DWORD data_cookie = 0;
    DWORD shutdown_cookie = 0;
    // The shutdown sink first: once values flow, a shutdown is sure to be heard.
    const ComPtr<IConnectionPoint> shutdown_point =
        Advise(server.Get(), IID_IOPCShutdown, sink->GetUnknown(), shutdown_cookie);
    const ComPtr<IConnectionPoint> data_point =
        Advise(group.group.Get(), IID_IOPCDataCallback, sink->GetUnknown(), data_cookie);
    // The subscription is essential, whereas a missing shutdown point is tolerated: the loop then
    // relies on its own probe to notice that the server is gone.
    if (!data_point) {
        err << "the server refused the subscription\n";
        return kFailed;
    }
    int result = group.all_found ? kOk : kUnknownItem;
    for (;;) {
        // The wait also paces the loop, so the probe and the stop test run about once a second. An
        // announced shutdown leaves the result code as it was.
        if (const std::optional<std::string> reason = sink->WaitForShutdown(std::chrono::seconds(1))) {
            out << "server shutdown: " << *reason << "\n";
            break;
        }
        LCID locale = 0;
        // The locale itself is not used; the call merely shows whether the server still responds.
        if (FAILED(common->GetLocaleID(&locale))) {
            err << "connection to " << prog_id << " lost\n";
            result = kConnectionLost;
            break;
        }
        // The callback is optional; without one, only the server's side ends the watch.
        if (options.stop_requested && options.stop_requested())
            break;
    }
    // Disconnects the sink before the group goes, so the server is told to stop calling it while
    // both still exist.
    data_point->Unadvise(data_cookie);
    if (shutdown_point)
        shutdown_point->Unadvise(shutdown_cookie);
    server->RemoveGroup(group.server_handle, 0);
    return result;
}

}  // namespace opcclient
