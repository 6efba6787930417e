// Groups and items: item management, group state, cloning and public groups, and what the update
// ticks send as the tables and the nodes change.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "tests/trelmo/opc/server_fixture.h"

namespace trelmo::testing {
namespace {

// Each test starts with a connected server and one active group, so a test can go straight to its
// item or state calls. The group's client handle 77 is what later tests use to recognise it.
class Groups : public OPCServerTest {
  protected:
    void SetUp() override {
        OPCServerTest::SetUp();
        server = Connect();
        // The arguments after the name are the active flag, the update rate in milliseconds and
        // the client handle; the clone test reads back 1000 and 77.
        group = Add_Group(*server.Get(), u"g", true, 1000, 77);
        ASSERT_EQ(group.hr, S_OK);
    }

    // The client lets go of everything before the server goes.
    void TearDown() override {
        // The group reference goes before the server reference, and the base class tears down
        // last, so no interface pointer outlives the server it came from.
        group.items.Reset();
        server.Reset();
        OPCServerTest::TearDown();
    }

    ComPtr<IOPCServer> server;
    AddedGroup group;
};

TEST_F(Groups, AddItemsReportsUnknownIDsAndDescribesTheOthers) {
    // One call mixes the cases: a number, an ID wrong only in its case, a writable flag, a branch
    // and a text. "M1.psum" failing while "M1.Psum" works shows that IDs are case-sensitive.
    const AddedItems added =
        Add_Items(*group.items.Get(), {u"M1.Psum", u"M1.psum", u"M1.Opros_DEV", u"M1", u"M1.Serial"});
    // One unknown ID turns the overall result into S_FALSE, and the other four items are still
    // added.
    EXPECT_EQ(added.hr, S_FALSE);
    EXPECT_EQ(added.errors, (std::vector<HRESULT>{S_OK, OPC_E_UNKNOWNITEMID, S_OK, S_OK, S_OK}));

    EXPECT_EQ(added.results[0].vtCanonicalDataType, VT_R8);
    EXPECT_EQ(added.results[0].dwAccessRights, OPC_READABLE);
    // A refused entry keeps its place in the results with server handle 0, so results and errors
    // stay aligned by index.
    EXPECT_EQ(added.results[1].hServer, 0u);
    EXPECT_EQ(added.results[2].vtCanonicalDataType, VT_BOOL);
    EXPECT_EQ(added.results[2].dwAccessRights, OPC_READABLE | OPC_WRITEABLE);
    // A branch is accepted, with no type and no rights.
    EXPECT_EQ(added.results[3].vtCanonicalDataType, VT_EMPTY);
    EXPECT_EQ(added.results[3].dwAccessRights, 0u);
    EXPECT_EQ(added.results[4].vtCanonicalDataType, VT_BSTR);

    // The set starts with the group's handle and takes in the four item handles. If two of the
    // five were equal, its size would fall below 5.
    std::set<OPCHANDLE> handles{group.handle};
    // Index 1 is left out because it is the refused ID and has no handle to compare.
    for (std::size_t i : {0, 2, 3, 4}) {
        EXPECT_NE(added.results[i].hServer, 0u);
        EXPECT_EQ(added.results[i].dwBlobSize, 0u);
        EXPECT_EQ(added.results[i].pBlob, nullptr);
        handles.insert(added.results[i].hServer);
    }
    EXPECT_EQ(handles.size(), 5u) << "group and item handles are unique";
    // Instance counts the items that exist on a node. Adding the same ID again further down makes
    // a second, separate item, so the count goes from 1 to 2.
    EXPECT_EQ(tags().Node("M1.Psum").Instance, 1);

    EXPECT_EQ(Add_Items(*group.items.Get(), {u"M1.Psum"}).hr, S_OK);
    EXPECT_EQ(tags().Node("M1.Psum").Instance, 2);
}

TEST_F(Groups, ItemCallsRefuseMissingArraysAndFailCleanlyWithoutMemory) {
    OPCITEMRESULT* results = nullptr;
    HRESULT* errors = nullptr;
    OPCITEMDEF def{};
    // A count of zero and a missing definition array are refused separately, each with the other
    // argument valid, so that each check is proved by itself.
    EXPECT_EQ(group.items->AddItems(0, &def, &results, &errors), E_INVALIDARG);
    EXPECT_EQ(group.items->AddItems(1, nullptr, &results, &errors), E_INVALIDARG);
    {
        // Task memory fails only while this block lasts. The count after it must still be 0: an
        // AddItems that cannot return its results must not leave an item on the node that the
        // client has no handle for.
        ScopedTaskAllocatorFailure fail(1, kFailForever);
        EXPECT_EQ(Add_Items(*group.items.Get(), {u"M1.Psum"}).hr, E_OUTOFMEMORY);
    }
    EXPECT_EQ(tags().Node("M1.Psum").Instance, 0);
}

TEST_F(Groups, ValidateItemsCreatesNothing) {
    // The strings are kept in a non-const array because szItemID is a plain writable pointer, and
    // they must stay alive until the call returns.
    std::u16string ids[] = {u"M1.Alarm", u"nope"};
    OPCITEMDEF defs[2] = {};
    defs[0].szItemID = ids[0].data();
    defs[1].szItemID = ids[1].data();
    OPCITEMRESULT* results = nullptr;
    HRESULT* errors = nullptr;
    // Same layout as AddItems: one result and one error per definition, with S_FALSE because the
    // second ID is unknown.
    ASSERT_EQ(group.items->ValidateItems(2, defs, 1, &results, &errors), S_FALSE);
    // The type and rights are filled in as for a real item, but there is no server handle because
    // no item was made. The node's count of 0 at the end confirms it.
    EXPECT_EQ(results[0].hServer, 0u);
    EXPECT_EQ(results[0].vtCanonicalDataType, VT_BOOL);
    EXPECT_EQ(results[0].dwAccessRights, OPC_READABLE);
    EXPECT_EQ(errors[1], OPC_E_UNKNOWNITEMID);
    CoTaskMemFree(results);
    CoTaskMemFree(errors);
    EXPECT_EQ(tags().Node("M1.Alarm").Instance, 0);
}

TEST_F(Groups, RemoveItemsAcceptsOnlyThisGroupsLiveHandles) {
    // The second group holds an item on the same node, so its handle is live and valid, just not
    // in the group that is asked to remove it.
    const AddedGroup other = Add_Group(*server.Get(), u"other");
    const AddedItems mine = Add_Items(*group.items.Get(), {u"M1.Psum", u"M1.Alarm"});
    const AddedItems theirs = Add_Items(*other.items.Get(), {u"M1.Psum"});

    // Three cases in one call: the group's own handle, a live handle of another group, and zero.
    std::vector<OPCHANDLE> handles{mine.results[0].hServer, theirs.results[0].hServer, 0};
    HRESULT* errors = nullptr;
    EXPECT_EQ(group.items->RemoveItems(3, handles.data(), &errors), S_FALSE);
    EXPECT_EQ(Take_Errors(errors, 3), (std::vector<HRESULT>{S_OK, OPC_E_INVALIDHANDLE, OPC_E_INVALIDHANDLE}));
    // Two items were on the node and one was removed, so 1 is left. A count of 0 would mean that
    // the foreign handle had removed the other group's item.
    EXPECT_EQ(tags().Node("M1.Psum").Instance, 1);
    // Removed once, gone for good.
    EXPECT_EQ(group.items->RemoveItems(1, handles.data(), &errors), S_FALSE);
    EXPECT_EQ(Take_Errors(errors, 1), (std::vector<HRESULT>{OPC_E_INVALIDHANDLE}));
}

TEST_F(Groups, PerItemSettersReportInvalidHandles) {
    const AddedItems items = Add_Items(*group.items.Get(), {u"M1.Psum"});
    // The second handle belongs to no item. The first must still be changed, because a bad entry
    // does not stop the call for the others.
    std::vector<OPCHANDLE> handles{items.results[0].hServer, 12345678};
    HRESULT* errors = nullptr;
    EXPECT_EQ(group.items->SetActiveState(2, handles.data(), 0, &errors), S_FALSE);
    EXPECT_EQ(Take_Errors(errors, 2), (std::vector<HRESULT>{S_OK, OPC_E_INVALIDHANDLE}));
    // The count passed below is 1, so just the 900 is used and 901 has no effect.
    OPCHANDLE clients[] = {900, 901};
    EXPECT_EQ(group.items->SetClientHandles(1, handles.data(), clients, &errors), S_OK);
    Take_Errors(errors, 1);
    VARTYPE types[] = {VT_I4, VT_I4};
    // The error for the second handle is not compared here; S_FALSE already shows that one entry
    // failed.
    EXPECT_EQ(group.items->SetDatatypes(2, handles.data(), types, &errors), S_FALSE);
    Take_Errors(errors, 2);

    // The setters return nothing but errors, so their effect is read back through an item
    // enumerator, which describes each item with its current settings.
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(group.items->CreateEnumerator(IID_IEnumOPCItemAttributes, unknown.ReleaseAndGetAddressOf()),
              S_OK);
    const ComPtr<IEnumOPCItemAttributes> items_enum = unknown.As<IEnumOPCItemAttributes>();
    OPCITEMATTRIBUTES* attributes = nullptr;
    ULONG fetched = 0;
    ASSERT_EQ(items_enum->Next(1, &attributes, &fetched), S_OK);
    EXPECT_EQ(attributes[0].bActive, 0);
    EXPECT_EQ(attributes[0].hClient, 900u);
    // Asking for VT_I4 changes the requested type alone; the canonical type still comes from the
    // node and stays VT_R8.
    EXPECT_EQ(attributes[0].vtRequestedDataType, VT_I4);
    EXPECT_EQ(attributes[0].vtCanonicalDataType, VT_R8);
    EXPECT_EQ(Take_String(attributes[0].szItemID), "M1.Psum");
    EXPECT_EQ(Take_String(attributes[0].szAccessPath), "");
    // A VT_I4 variant owns no memory, so freeing the attribute block afterwards needs no clearing
    // of this field first.
    EXPECT_EQ(attributes[0].vEUInfo.vt, VT_I4);
    CoTaskMemFree(attributes);
}

TEST_F(Groups, StateIsReportedAsSetAndRatesBelow100AreRevised) {
    const ComPtr<IOPCGroupStateMgt> state = As<IOPCGroupStateMgt>(group.items);
    // A rate of 20 is below the lowest the server grants, so it is raised to 100 and reported
    // through revised, not refused.
    DWORD requested = 20;
    DWORD revised = 0;
    BOOL active = 0;
    LONG bias = -180;
    FLOAT deadband = 2.5F;
    DWORD lcid = 0x419;
    OPCHANDLE client = 5;
    ASSERT_EQ(state->SetState(&requested, &revised, &active, &bias, &deadband, &lcid, &client), S_OK);
    EXPECT_EQ(revised, 100u);

    // Each of these starts with a value other than the expected one (is_active is 1 where 0 must
    // come back, the bias is 0 where -180 must), so a field the call leaves unwritten makes the
    // test fail.
    DWORD rate = 0;
    BOOL is_active = 1;
    LPWSTR name = nullptr;
    LONG time_bias = 0;
    FLOAT percent = 0;
    DWORD locale = 0;
    OPCHANDLE client_group = 0;
    OPCHANDLE server_group = 0;
    ASSERT_EQ(state->GetState(&rate, &is_active, &name, &time_bias, &percent, &locale, &client_group,
                              &server_group),
              S_OK);
    EXPECT_EQ(rate, 100u);
    EXPECT_EQ(is_active, 0);
    EXPECT_EQ(Take_String(name), "g");
    EXPECT_EQ(time_bias, -180);
    EXPECT_EQ(percent, 2.5F);
    EXPECT_EQ(locale, 0x419u);
    EXPECT_EQ(client_group, 5u);
    EXPECT_EQ(server_group, group.handle);

    // Null pointers mean "leave as it is". No rate is passed here, and the call still reports the
    // current one, 100, in revised.
    active = 1;
    ASSERT_EQ(state->SetState(nullptr, &revised, &active, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(revised, 100u);
    // GetState takes null for values the caller does not want.
    ASSERT_EQ(state->GetState(&rate, &is_active, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
    // The flag was set as 1 and comes back as -1, so clients must test it for nonzero and not
    // compare it with 1.
    EXPECT_EQ(is_active, -1);
}

TEST_F(Groups, RenamingToAnotherGroupsNameIsAllowedAndLookupFindsTheFirstListed) {
    // The client handles 77 and 88 are what tells the groups apart once both are named "g".
    const AddedGroup second = Add_Group(*server.Get(), u"second", true, 1000, 88);
    // SetName does not check for duplicates, unlike CloneGroup, which refuses a name in use with
    // OPC_E_DUPLICATENAME.
    ASSERT_EQ(As<IOPCGroupStateMgt>(second.items)->SetName(u"g"), S_OK);
    ComPtr<IOPCGroupStateMgt> found;
    // The out parameter is typed as IUnknown for every interface, but the pointer returned is the
    // one asked for by the IID, hence the cast.
    ASSERT_EQ(server->GetGroupByName(u"g", IID_IOPCGroupStateMgt,
                                     reinterpret_cast<LPUNKNOWN*>(found.ReleaseAndGetAddressOf())),
              S_OK);
    OPCHANDLE client = 0;
    found->GetState(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &client, nullptr);
    // 77 is the group made in SetUp, listed before the renamed one. Getting 88 would mean that the
    // lookup had run past the first match.
    EXPECT_EQ(client, 77u);
}

TEST_F(Groups, CloneIsAnInactivePrivateCopyWithNewItemHandles) {
    // The items are active and ask for VT_I4, settings that the copy has to take over. Their
    // client handles are 1 and 2.
    const AddedItems items = Add_Items(*group.items.Get(), {u"M1.Psum", u"M1.Opros_DEV"}, true, VT_I4);
    const ComPtr<IOPCGroupStateMgt> state = As<IOPCGroupStateMgt>(group.items);
    // The source is made public first. Otherwise a clone that simply copied the public flag would
    // also come out private and the check further down would prove nothing.
    ASSERT_EQ(As<IOPCPublicGroupStateMgt>(group.items)->MoveToPublic(), S_OK);
    LPUNKNOWN unknown = nullptr;
    // The refused call must leave no group behind: the name "copy" is still free for the
    // successful call below, and the group count at the end is 2.
    EXPECT_EQ(state->CloneGroup(u"copy", IID_IOPCSyncIO, &unknown), E_NOINTERFACE);
    EXPECT_EQ(state->CloneGroup(u"g", IID_IOPCItemMgt, &unknown), OPC_E_DUPLICATENAME);
    EXPECT_EQ(unknown, nullptr);

    ASSERT_EQ(state->CloneGroup(u"copy", IID_IOPCItemMgt, &unknown), S_OK);
    // The pointer comes back typed as IUnknown but is the IOPCItemMgt that was asked for. Adopt
    // takes over the reference the call returned, so it is released once, by copy.
    const auto copy = ComPtr<IOPCItemMgt>::Adopt(static_cast<IOPCItemMgt*>(unknown));
    DWORD rate = 0;
    BOOL active = 1;
    OPCHANDLE client = 0;
    OPCHANDLE handle = 0;
    As<IOPCGroupStateMgt>(copy)->GetState(&rate, &active, nullptr, nullptr, nullptr, nullptr, &client,
                                          &handle);
    // The rate and client handle are carried over from the source, while the active flag, which
    // was on there, is cleared in the copy.
    EXPECT_EQ(rate, 1000u);
    EXPECT_EQ(active, 0);
    EXPECT_EQ(client, 77u);
    EXPECT_NE(handle, group.handle);
    // Starts as 1 so that the 0 expected below must have been written by the call.
    BOOL is_public = 1;
    As<IOPCPublicGroupStateMgt>(copy)->GetState(&is_public);
    EXPECT_EQ(is_public, 0);

    ComPtr<IUnknown> enum_unknown;
    ASSERT_EQ(copy->CreateEnumerator(IID_IEnumOPCItemAttributes, enum_unknown.ReleaseAndGetAddressOf()),
              S_OK);
    OPCITEMATTRIBUTES* attributes = nullptr;
    ULONG fetched = 0;
    // Asking for exactly the two items that exist gives S_OK; S_FALSE would mean that the copy had
    // lost one.
    ASSERT_EQ(enum_unknown.As<IEnumOPCItemAttributes>()->Next(2, &attributes, &fetched), S_OK);
    for (ULONG i = 0; i < 2; ++i) {
        // The server handles must differ, because a handle names one item of one group. Client
        // handle, active flag and requested type are the client's own settings and are copied.
        EXPECT_NE(attributes[i].hServer, items.results[i].hServer);
        EXPECT_EQ(attributes[i].hClient, i + 1);
        EXPECT_EQ(attributes[i].bActive, -1);
        EXPECT_EQ(attributes[i].vtRequestedDataType, VT_I4);
        CoTaskMemFree(attributes[i].szItemID);
        CoTaskMemFree(attributes[i].szAccessPath);
    }
    CoTaskMemFree(attributes);
    // One item belongs to the source and one to the copy, so cloning adds real items to the nodes
    // and does not share the old ones.
    EXPECT_EQ(tags().Node("M1.Psum").Instance, 2);
    EXPECT_EQ(tags().root.GetGroupCount(), 2);
}

TEST_F(Groups, MoveToPublicOnceOnly) {
    const ComPtr<IOPCPublicGroupStateMgt> state = As<IOPCPublicGroupStateMgt>(group.items);
    // Starts as 1 so that the 0 has to come from the call. Once public, the flag reads back as -1.
    BOOL is_public = 1;
    ASSERT_EQ(state->GetState(&is_public), S_OK);
    EXPECT_EQ(is_public, 0);
    EXPECT_EQ(state->MoveToPublic(), S_OK);
    ASSERT_EQ(state->GetState(&is_public), S_OK);
    EXPECT_EQ(is_public, -1);
    // There is no way back to private through this interface, and asking a second time is an error
    // and not a silent success.
    EXPECT_EQ(state->MoveToPublic(), E_FAIL);
}

TEST_F(Groups, ItemEnumeratorWalksTheLiveListInBatches) {
    // The pointer is preset to a non-null value, its own address, which is never followed. Finding
    // it null afterwards shows that the call cleared it when the group has no items to list.
    LPUNKNOWN unknown = reinterpret_cast<LPUNKNOWN>(&unknown);
    EXPECT_EQ(group.items->CreateEnumerator(IID_IEnumOPCItemAttributes, &unknown), S_FALSE);
    EXPECT_EQ(unknown, nullptr);

    std::vector<std::u16string> ids;
    // Ten items on one node are enough here: the enumerator counts items, not nodes.
    for (int i = 0; i < 10; ++i)
        ids.push_back(u"M1.Psum");
    Add_Items(*group.items.Get(), ids);
    ComPtr<IUnknown> enum_unknown;
    // The enumerator can also be asked for as IUnknown; the line below then gets its real
    // interface.
    ASSERT_EQ(group.items->CreateEnumerator(IID_IUnknown, enum_unknown.ReleaseAndGetAddressOf()), S_OK);
    const ComPtr<IEnumOPCItemAttributes> items = enum_unknown.As<IEnumOPCItemAttributes>();

    // Checks one batch and frees it. fetched starts at 99, so a call that forgets to write it
    // fails the comparison.
    const auto next = [&](ULONG celt, ULONG expected, HRESULT expected_hr) {
        OPCITEMATTRIBUTES* attributes = nullptr;
        ULONG fetched = 99;
        EXPECT_EQ(items->Next(celt, &attributes, &fetched), expected_hr);
        EXPECT_EQ(fetched, expected);
        for (ULONG i = 0; i < fetched; ++i) {
            CoTaskMemFree(attributes[i].szItemID);
            CoTaskMemFree(attributes[i].szAccessPath);
        }
        // Handed out even when empty: the client frees it.
        CoTaskMemFree(attributes);
    };
    // With ten items, asking for 100 gives 10 and S_FALSE, and the next call gives 0. After Reset,
    // 3 items are read and 5 skipped, which leaves the position at 8, so a request for 5 gives the
    // last 2. Skip(1) then has nothing left to pass.
    next(100, 10, S_FALSE);
    next(100, 0, S_FALSE);
    EXPECT_EQ(items->Reset(), S_OK);
    next(3, 3, S_OK);
    EXPECT_EQ(items->Skip(5), S_OK);
    next(5, 2, S_FALSE);
    EXPECT_EQ(items->Skip(1), S_FALSE);

    OPCITEMATTRIBUTES* attributes = nullptr;
    ULONG fetched = 0;
    // A count of zero is an error of its own kind and not an empty batch.
    EXPECT_EQ(items->Next(0, &attributes, &fetched), RPC_X_ENUM_VALUE_OUT_OF_RANGE);
    {
        ScopedTaskAllocatorFailure fail(0, 1);
        EXPECT_EQ(items->Next(1, &attributes, &fetched), E_OUTOFMEMORY);
    }
    // The source is at the end of its list, yet the clone delivers four items, so a clone does not
    // take over the position of the enumerator it was made from.
    ComPtr<IEnumOPCItemAttributes> clone;
    ASSERT_EQ(items->Clone(clone.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(clone->Next(4, &attributes, &fetched), S_OK);
    EXPECT_EQ(fetched, 4u);
    for (ULONG i = 0; i < fetched; ++i) {
        CoTaskMemFree(attributes[i].szItemID);
        CoTaskMemFree(attributes[i].szAccessPath);
    }
    CoTaskMemFree(attributes);
}

// A subscription at rate 1000 on M1's items, client handles 1..6; each tick the test takes is a full
// period, at a new stamp. Run with the program's watch, and with the root's plain one that reads
// every node at every tick.
class Subscriptions : public OPCServerTest, public ::testing::WithParamInterface<bool> {
  protected:
    // These follow the order of the IDs in SetUp, where Add_Items hands out client handles from 1.
    // Changing that order means changing these too.
    static constexpr OPCHANDLE kPsum = 1, kSerial = 2, kRelay = 3, kClock = 4, kOpros = 5, kAlarm = 6;

    void SetUp() override {
        // The hook has to go before the server is set up and before any item exists, so that the
        // whole run uses one way of watching.
        if (!GetParam())
            tags().root.OnWatch = nullptr;
        OPCServerTest::SetUp();
        server = Connect();
        group = Add_Group(*server.Get(), u"g", true, 1000, 77);
        ASSERT_EQ(group.hr, S_OK);
        items = Add_Items(*group.items.Get(),
                          {u"M1.Psum", u"M1.Serial", u"M1.Relay", u"M1.Clock", u"M1.Opros_DEV", u"M1.Alarm"});
        callback = MakeComObject<RecordingCallback>();
        Advise(*group.items.Get(), *callback->GetUnknown());
        // This tick uses up the first sending of all six items. The tests therefore start with
        // everything sent, and whatever arrives later is due to their own changes.
        ASSERT_EQ(Tick_And_Take().size(), 6u) << "the first tick sends every item";
    }

    void TearDown() override {
        callback.Reset();
        group.items.Reset();
        server.Reset();
        OPCServerTest::TearDown();
    }

    // One period later, at the next stamp: what the tick sent to `sink`, in order.
    std::vector<ItemResult> Tick_And_Take(RecordingCallback* sink = nullptr) {
        if (sink == nullptr)
            sink = callback.Get();
        // The sink keeps all records from the start, so the count before the tick marks where this
        // tick's records begin.
        const std::size_t before = sink->Count();
        // The clock holds an OLE date, counted in days, so 1/86400 moves it by one second. Each
        // tick thus gets a stamp of its own, and Now() gives it until the clock is moved again.
        clock().now = clock().now + 1.0 / 86400;
        // One millisecond over the rate of 1000: a tick of exactly 1000 does not yet complete the
        // period.
        Tick(std::chrono::milliseconds(1001));
        std::vector<ItemResult> sent;
        const auto records = sink->Records();
        for (std::size_t i = before; i < records.size(); ++i)
            for (const ItemResult& entry : records[i].entries)
                sent.push_back(entry);
        return sent;
    }
    static std::vector<OPCHANDLE> Handles(const std::vector<ItemResult>& sent) {
        std::vector<OPCHANDLE> handles;
        for (const ItemResult& entry : sent)
            handles.push_back(entry.hClient);
        return handles;
    }
    // Client handles count from 1 and results from 0, so client 3 is results[2].
    OPCHANDLE Server_Handle(OPCHANDLE client) const { return items.results[client - 1].hServer; }
    FILETIME Now() { return LocalOleDateToUtcFileTime(clock().now); }

    ComPtr<IOPCServer> server;
    AddedGroup group;
    AddedItems items;
    ComPtr<RecordingCallback> callback;
};

TEST_P(Subscriptions, TicksSendWhatDiffersFromTheNodesHoweverTheTablesWereWritten) {
    // A change to make before one tick, and the client handles that tick must send, in order.
    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<OPCHANDLE> sent;
    };
    const auto write_cell = [this](const std::string& id, double value) {
        // As a writer that knows nothing of the OPC server does it.
        const auto lock = tags().guard.Write();
        // The cell is changed directly, under the write lock but with no notice to anyone, so the
        // tick has to find the change by comparing.
        tags().tables.Values[tags().Tag(id)] = value;
    };
    // The steps build on each other: every one starts from the tables and nodes as the last one
    // left them. "The same value again" sends nothing just because the step before it has sent 2.
    const std::vector<Step> steps = {
        {"nothing", [] {}, {}},
        {"a new value", [&] { Publish("M1.Psum", 2); }, {kPsum}},
        {"the same value again", [&] { Publish("M1.Psum", 2); }, {}},
        {"a flag turning bad", [&] { Publish("M1.Psum", 2, kQualityBad); }, {kPsum}},
        {"a value changed and changed back between ticks",
         [&] {
             // Back at 2 with a bad flag, the cell matches what the last tick put into the node.
             // Only the state at the tick counts, so the 7 in between is lost to the client.
             Publish("M1.Psum", 7);
             Publish("M1.Psum", 2, kQualityBad);
         },
         {}},
        {"a text's flag alone", [&] { Publish_Text("M1.Serial", "", kQualityBad); }, {}},
        {"a new text", [&] { Publish_Text("M1.Serial", "A1", kQualityBad); }, {kSerial}},
        {"two cells written by others",
         [&] {
             // Clock is written before Relay but sent after it: the order in a callback is that of
             // the group's items, not of the writes.
             write_cell("M1.Clock", 46000.25);
             write_cell("M1.Relay", 1);
         },
         {kRelay, kClock}},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(Handles(Tick_And_Take()), step.sent) << step.what;
    }
    // Value and flag change together here. A bad flag does not hold the value back: 3 arrives with
    // bad quality and the stamp of this tick.
    const std::vector<ItemResult> flagged = [&] {
        Publish("M1.Psum", 3, kQualityBad);
        return Tick_And_Take();
    }();
    ASSERT_EQ(flagged.size(), 1u);
    EXPECT_EQ(flagged[0].quality, OPC_QUALITY_BAD);
    EXPECT_EQ(flagged[0].value.get().dblVal, 3);
    EXPECT_EQ(flagged[0].time, Now());
}

TEST_P(Subscriptions, NodesChangedByOtherReadsAndWritesAreSentWithTheirStamps) {
    // The second group is inactive, so it takes no part in the ticks and touches the node just
    // through the read below.
    const AddedGroup other = Add_Group(*server.Get(), u"other", false);
    const AddedItems psum = Add_Items(*other.items.Get(), {u"M1.Psum"});

    // Another client's device read takes the new value into the node first.
    Publish("M1.Psum", 4);
    clock().now = 46001.0;
    // A device read copies the cell into the shared node. The tick then finds no difference
    // between cell and node and must still send, because this group has not yet sent what the node
    // holds.
    const SyncRead read = Read_Sync(*As<IOPCSyncIO>(other.items).Get(), OPC_DS_DEVICE, psum.Handles());
    ASSERT_EQ(read.hr, S_OK);
    std::vector<ItemResult> sent = Tick_And_Take();
    ASSERT_EQ(Handles(sent), std::vector<OPCHANDLE>{kPsum});
    EXPECT_EQ(sent[0].value.get().dblVal, 4);
    EXPECT_EQ(sent[0].time, LocalOleDateToUtcFileTime(46001.0)) << "the stamp of the read that saw it";

    // A write with no polling run stores nothing, but stamps the node.
    clock().now = 46002.0;
    // Opros_DEV is the writable one of the six items. Its value stays as it was, so the new stamp
    // alone must make the next tick send it.
    const auto written =
        Write_Sync(*As<IOPCSyncIO>(group.items).Get(), {Server_Handle(kOpros)}, {Variant(true)});
    ASSERT_EQ(written.first, S_OK);
    sent = Tick_And_Take();
    ASSERT_EQ(Handles(sent), std::vector<OPCHANDLE>{kOpros});
    EXPECT_EQ(sent[0].time, LocalOleDateToUtcFileTime(46002.0));
    // Sent once, the new stamp counts as delivered, and the items fall silent again.
    EXPECT_TRUE(Tick_And_Take().empty());
}

TEST_P(Subscriptions, ABooleanOtherThanZeroOrOneIsStampedAndSentAtEveryTick) {
    // The flag is read as FALSE while the cell stays at 2, so cell and node never come to agree.
    // Nothing is published between the three ticks, yet each one sends the item with a new stamp.
    Publish("M1.Relay", 2);
    for (int tick = 0; tick < 3; ++tick) {
        const std::vector<ItemResult> sent = Tick_And_Take();
        ASSERT_EQ(Handles(sent), std::vector<OPCHANDLE>{kRelay}) << "tick " << tick;
        EXPECT_EQ(sent[0].value.get().boolVal, VARIANT_FALSE);
        EXPECT_EQ(sent[0].time, Now());
    }
    // 0 is what the node holds already: settled.
    Publish("M1.Relay", 0);
    EXPECT_TRUE(Tick_And_Take().empty());
    EXPECT_TRUE(Tick_And_Take().empty());
}

TEST_P(Subscriptions, ItemsLeftOutWhileInactiveOrRemovedAreHandledAtTheNextTick) {
    std::vector<OPCHANDLE> psum{Server_Handle(kPsum)};
    HRESULT* errors = nullptr;
    // From here the item is left out of the ticks, so the 5 published next is not sent.
    ASSERT_EQ(group.items->SetActiveState(1, psum.data(), 0, &errors), S_OK);
    Take_Errors(errors, 1);
    Publish("M1.Psum", 5);
    EXPECT_TRUE(Tick_And_Take().empty());
    // Switching the item on again is enough: the next tick sends the 5, with no new change to the
    // cell.
    ASSERT_EQ(group.items->SetActiveState(1, psum.data(), 1, &errors), S_OK);
    Take_Errors(errors, 1);
    EXPECT_EQ(Handles(Tick_And_Take()), std::vector<OPCHANDLE>{kPsum}) << "what changed meanwhile";
    EXPECT_TRUE(Tick_And_Take().empty());

    // Items that go between ticks are not looked at again; the others still are.
    std::vector<OPCHANDLE> gone{Server_Handle(kPsum), Server_Handle(kSerial)};
    // The tick after this must cope with items that have gone since the last one. Psum changes
    // too, but its item no longer exists, so Alarm alone is sent.
    ASSERT_EQ(group.items->RemoveItems(2, gone.data(), &errors), S_OK);
    Take_Errors(errors, 2);
    Publish("M1.Psum", 6);
    Publish("M1.Alarm", 1);
    EXPECT_EQ(Handles(Tick_And_Take()), std::vector<OPCHANDLE>{kAlarm});
}

TEST_P(Subscriptions, AReadOutsideTheTablesGoesOutOfServiceUntilTheTagIsBack) {
    // The full size is kept so that the cut below can be undone.
    const std::size_t size = tags().tables.Values.size();
    {
        const auto lock = tags().guard.Write();
        // Cutting the table at Relay's tag puts that tag and all above it out of range. Clock and
        // Opros_DEV go with it; the other three items are not affected and send nothing.
        tags().tables.Resize_Values(tags().Tag("M1.Relay"));
    }
    std::vector<ItemResult> sent = Tick_And_Take();
    ASSERT_EQ(Handles(sent), (std::vector<OPCHANDLE>{kRelay, kClock, kOpros}));
    for (const ItemResult& entry : sent) {
        EXPECT_EQ(entry.quality, OPC_QUALITY_OUT_OF_SERVICE);
        // Quality alone is not all: the old value is dropped too, so a client cannot mistake it
        // for a current one.
        EXPECT_EQ(entry.value.vt(), VT_EMPTY);
    }
    // Stamped again at every failed read.
    EXPECT_EQ(Tick_And_Take().size(), 3u);

    {
        const auto lock = tags().guard.Write();
        // Growing the table back makes the three tags readable again. They are sent once more with
        // good quality and then settle.
        tags().tables.Resize_Values(size);
    }
    sent = Tick_And_Take();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].quality, OPC_QUALITY_GOOD);
    EXPECT_TRUE(Tick_And_Take().empty());
}

TEST_P(Subscriptions, EveryGroupOnANodeGetsItsChange) {
    // A second group on a node that the first one also watches, with its own sink.
    const AddedGroup second = Add_Group(*server.Get(), u"second", true, 1000);
    Add_Items(*second.items.Get(), {u"M1.Psum"});
    const auto second_sink = MakeComObject<RecordingCallback>();
    Advise(*second.items.Get(), *second_sink->GetUnknown());
    // Ticks through the second sink, so that its first sending is over before the shared change is
    // made.
    EXPECT_EQ(Tick_And_Take(second_sink.Get()).size(), 1u);

    Publish("M1.Psum", 8);
    clock().now = clock().now + 1.0 / 86400;
    // Tick_And_Take follows just one sink, so the tick is made by hand here and both counts are
    // compared. The group that runs first brings the 8 into the node; the other must not take that
    // for "already sent".
    const std::size_t first_before = callback->Count();
    const std::size_t second_before = second_sink->Count();
    Tick(std::chrono::milliseconds(1001));
    ASSERT_EQ(callback->Count(), first_before + 1);
    ASSERT_EQ(second_sink->Count(), second_before + 1);
    EXPECT_EQ(callback->Records().back().entries.at(0).value.get().dblVal, 8);
    EXPECT_EQ(second_sink->Records().back().entries.at(0).value.get().dblVal, 8);
}

// Every test of the suite runs twice: with true the program's watch stays in place, with false
// SetUp removes it. Both must give the same results.
INSTANTIATE_TEST_SUITE_P(Watches, Subscriptions, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "TagWatch" : "ReadingEveryNode";
                         });

}  // namespace
}  // namespace trelmo::testing
