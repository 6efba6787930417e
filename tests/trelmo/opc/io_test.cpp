// Reads, writes and data callbacks: synchronous calls, queued requests, subscriptions on the group
// timer, cancelling, disabling callbacks, and a client calling back into the group from a callback.

#include <gtest/gtest.h>

#include "tests/trelmo/opc/server_fixture.h"

namespace trelmo::testing {
namespace {

using std::chrono::milliseconds;

// OLE dates, where the fraction is the part of the day: .25 is 06:00 and .5 is 12:00. Two fixed
// times let a test tell which read or tick stamped a value.
constexpr double kT1 = 46001.25;
constexpr double kT2 = 46001.5;

// One group seen through three interfaces: items, synchronous and asynchronous calls. The sink is
// created for every test but connected by Advise_Callback, because some tests need the group
// without a connection.
class IO : public OPCServerTest {
  protected:
    void SetUp() override {
        OPCServerTest::SetUp();
        server = Connect();
        group = Add_Group(*server.Get(), u"g", true, 1000, 77);
        ASSERT_EQ(group.hr, S_OK);
        sync = As<IOPCSyncIO>(group.items);
        async = As<IOPCAsyncIO2>(group.items);
        callback = MakeComObject<RecordingCallback>();
    }

    // The cookie is kept because it is what Unadvise needs to end this connection.
    void Advise_Callback() { cookie = Advise(*group.items.Get(), *callback->GetUnknown()); }
    void Set_Active(bool active) {
        // All other settings are passed as null and stay as they are.
        BOOL flag = active ? 1 : 0;
        As<IOPCGroupStateMgt>(group.items)
            ->SetState(nullptr, nullptr, &flag, nullptr, nullptr, nullptr, nullptr);
    }
    // Queues an asynchronous read; its cancel ID.
    DWORD Read_Async(std::vector<OPCHANDLE> handles, DWORD transaction, HRESULT expected = S_OK) {
        DWORD cancel = 0;
        HRESULT* errors = nullptr;
        // Queueing is expected to succeed even with bad handles in the list: those are reported
        // per entry in the callback.
        EXPECT_EQ(
            async->Read(static_cast<DWORD>(handles.size()), handles.data(), transaction, &cancel, &errors),
            expected);
        Take_Errors(errors, handles.size());
        return cancel;
    }

    // The client lets go of everything before the server goes.
    void TearDown() override {
        // items, sync and async are all references to the same group, so the group stays alive
        // until the last of them is reset. That has to happen before the server is released.
        callback.Reset();
        async.Reset();
        sync.Reset();
        group.items.Reset();
        server.Reset();
        OPCServerTest::TearDown();
    }

    ComPtr<IOPCServer> server;
    AddedGroup group;
    ComPtr<IOPCSyncIO> sync;
    ComPtr<IOPCAsyncIO2> async;
    ComPtr<RecordingCallback> callback;
    DWORD cookie = 0;
};

TEST_F(IO, DeviceReadDeliversTheTableValueWithQualityAndStamp) {
    const AddedItems items =
        Add_Items(*group.items.Get(), {u"M1.Psum", u"M1.Serial", u"M1.Relay", u"M1.Clock"}, true, VT_I4);
    Publish("M1.Psum", 12.5);
    Publish_Text("M1.Serial", "0815");
    Publish("M1.Relay", 1);
    // The last argument is the cell's flag. Left out it means good; the 1 here makes this item
    // arrive with bad quality, still in its own type VT_DATE.
    Publish("M1.Clock", 45000.5, 1);
    // The clock is set after publishing and before the read, so a stamp of kT1 shows that the read
    // stamps the values, not the writer.
    clock().now = kT1;
    const SyncRead read = Read_Sync(*sync.Get(), OPC_DS_DEVICE, items.Handles());
    ASSERT_EQ(read.hr, S_OK);
    // The requested type changes nothing: values come in the node's own type.
    EXPECT_EQ(read.items[0].value.vt(), VT_R8);
    EXPECT_EQ(read.items[0].value.get().dblVal, 12.5);
    EXPECT_EQ(read.items[0].quality, OPC_QUALITY_GOOD);
    EXPECT_EQ(read.items[0].time, LocalOleDateToUtcFileTime(kT1));
    EXPECT_EQ(read.items[0].hClient, 1u);
    EXPECT_EQ(read.items[1].value.vt(), VT_BSTR);
    EXPECT_EQ(BstrView(read.items[1].value.get().bstrVal), u"0815");
    // The table holds the number 1, which is turned into a proper VARIANT_TRUE (-1) for a flag.
    EXPECT_EQ(read.items[2].value.get().boolVal, VARIANT_TRUE);
    EXPECT_EQ(read.items[3].value.vt(), VT_DATE);
    EXPECT_EQ(read.items[3].quality, OPC_QUALITY_BAD);
}

TEST_F(IO, CacheReadsOfInactiveGroupsAndItemsAreOutOfService) {
    const AddedItems items = Add_Items(*group.items.Get(), {u"M1.Psum", u"M1.Alarm"});
    Publish("M1.Psum", 3);
    // The device read brings 3 into the node; the cache read below has no other way to get it.
    Read_Sync(*sync.Get(), OPC_DS_DEVICE, items.Handles());
    HRESULT* errors = nullptr;
    std::vector<OPCHANDLE> second{items.results[1].hServer};
    group.items->SetActiveState(1, second.data(), 0, &errors);
    Take_Errors(errors, 1);

    SyncRead read = Read_Sync(*sync.Get(), OPC_DS_CACHE, items.Handles());
    EXPECT_EQ(read.hr, S_OK);
    EXPECT_EQ(read.items[0].quality, OPC_QUALITY_GOOD);
    EXPECT_EQ(read.items[0].value.get().dblVal, 3);
    // An inactive item is not an error: the call gives S_OK, and the entry says out of service,
    // has no value and keeps its client handle.
    EXPECT_EQ(read.items[1].quality, OPC_QUALITY_OUT_OF_SERVICE);
    EXPECT_TRUE(read.items[1].value.empty());
    EXPECT_EQ(read.items[1].hClient, 2u);

    Set_Active(false);
    read = Read_Sync(*sync.Get(), OPC_DS_CACHE, items.Handles());
    EXPECT_EQ(read.hr, S_OK);
    EXPECT_EQ(read.items[0].quality, OPC_QUALITY_OUT_OF_SERVICE);
    // With the whole group inactive even the client handle is 0, so a client has to match such
    // entries by position.
    EXPECT_EQ(read.items[0].hClient, 0u);
    EXPECT_TRUE(read.items[0].value.empty());
}

TEST_F(IO, SyncReadReportsBadHandlesAndRights) {
    const AddedItems items = Add_Items(*group.items.Get(), {u"M1", u"M1.Psum"});
    // A branch without read rights, a handle that belongs to no item and a readable item. The last
    // one must still be read after the two failures.
    const SyncRead read =
        Read_Sync(*sync.Get(), OPC_DS_DEVICE, {items.results[0].hServer, 4242, items.results[1].hServer});
    EXPECT_EQ(read.hr, S_FALSE);
    EXPECT_EQ(read.items[0].error, OPC_E_BADRIGHTS);
    EXPECT_EQ(read.items[0].quality, OPC_QUALITY_BAD);
    EXPECT_EQ(read.items[1].error, OPC_E_INVALIDHANDLE);
    EXPECT_EQ(read.items[2].error, S_OK);
    {
        // The results cannot be allocated here, so the whole call fails and not single entries.
        ScopedTaskAllocatorFailure fail(1, kFailForever);
        EXPECT_EQ(Read_Sync(*sync.Get(), OPC_DS_DEVICE, items.Handles()).hr, E_OUTOFMEMORY);
    }
}

TEST_F(IO, SyncWritesNeedWriteRightsButNotActivity) {
    // The items are inactive and the group is switched off as well, so the S_OK for Opros_DEV
    // shows that writing does not depend on either.
    const AddedItems items = Add_Items(*group.items.Get(), {u"M1.Alarm", u"M1.Opros_DEV", u"M1"}, false);
    Set_Active(false);
    auto [hr, errors] =
        Write_Sync(*sync.Get(), items.Handles(), {Variant(true), Variant(true), Variant(true)});
    EXPECT_EQ(hr, S_FALSE);
    // Alarm is read-only and M1 is a branch without rights; each gets its own error while the
    // middle entry is accepted.
    EXPECT_EQ(errors, (std::vector<HRESULT>{OPC_E_BADRIGHTS, S_OK, OPC_E_BADRIGHTS}));
    // Polling is off: the write is accepted and changes nothing.
    std::tie(hr, errors) = Write_Sync(*sync.Get(), {items.results[1].hServer}, {Variant(true)});
    EXPECT_EQ(hr, S_OK);
    // The node still has no value at all: the accepted write was not taken over as if it had come
    // from the device.
    EXPECT_TRUE(tags().Node("M1.Opros_DEV").Value().CurrentValue.empty());
}

TEST_F(IO, AsyncCallsNeedACallbackAndATransaction) {
    const AddedItems items = Add_Items(*group.items.Get(), {u"M1.Psum"});
    std::vector<OPCHANDLE> handles = items.Handles();
    DWORD cancel = 0;
    HRESULT* errors = nullptr;
    // Without a connected sink there is nobody to answer, so the calls are refused at once and
    // nothing is queued. The arguments are valid here, so the missing connection is the one thing
    // wrong.
    EXPECT_EQ(async->Read(1, handles.data(), 5, &cancel, &errors), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(async->Refresh2(OPC_DS_CACHE, 5, &cancel), CONNECT_E_NOCONNECTION);
    Variant value(1.0);
    EXPECT_EQ(async->Write(1, handles.data(), value.ptr(), 5, &cancel, &errors), CONNECT_E_NOCONNECTION);
    Advise_Callback();
    // Once connected, the same call fails for another reason: transaction 0 is not accepted.
    // Subscription callbacks carry 0, so a client could not tell the two apart.
    EXPECT_EQ(async->Read(1, handles.data(), 0, &cancel, &errors), E_INVALIDARG);
    EXPECT_EQ(async->Read(0, handles.data(), 5, &cancel, &errors), E_INVALIDARG);
    EXPECT_EQ(async->Refresh2(OPC_DS_CACHE, 0, &cancel), E_INVALIDARG);
    // None of the refused calls handed out an error array, so there is nothing to free.
    EXPECT_EQ(errors, nullptr);
}

TEST_F(IO, AsyncReadCompletesOnTheNextTickWithPerEntryErrors) {
    const AddedItems items = Add_Items(*group.items.Get(), {u"M1.Psum", u"M1.Alarm"});
    Advise_Callback();
    Publish("M1.Psum", 7);
    clock().now = kT1;
    // The 999 belongs to no item. The request is queued all the same and the bad handle shows up
    // in the callback.
    const DWORD cancel = Read_Async({items.results[0].hServer, 999, items.results[1].hServer}, 41);
    EXPECT_NE(cancel, 0u);
    EXPECT_EQ(callback->Count(), 0u) << "nothing before the timer runs";
    Tick();
    const auto records = callback->Records();
    ASSERT_EQ(records.size(), 1u);
    const CallbackRecord& r = records[0];
    EXPECT_EQ(r.kind, CallbackRecord::ReadComplete);
    EXPECT_EQ(r.transaction, 41u);
    EXPECT_EQ(r.hGroup, 77u);
    // One failed entry out of three is enough to turn both the master error and the master quality
    // into S_FALSE.
    EXPECT_EQ(r.master_error, S_FALSE);
    EXPECT_EQ(r.master_quality, S_FALSE);
    ASSERT_EQ(r.entries.size(), 3u);
    EXPECT_EQ(r.entries[0].value.get().dblVal, 7);
    EXPECT_EQ(r.entries[0].quality, OPC_QUALITY_GOOD);
    EXPECT_EQ(r.entries[0].time, LocalOleDateToUtcFileTime(kT1));
    EXPECT_EQ(r.entries[1].error, OPC_E_INVALIDHANDLE);
    // There is no item behind the bad handle and so no client handle to give; the entry can be
    // recognised by its position.
    EXPECT_EQ(r.entries[1].hClient, 0u);
    EXPECT_EQ(r.entries[2].hClient, 2u);
    EXPECT_EQ(async->Cancel2(cancel), E_FAIL) << "processed requests are no longer queued";
}

TEST_F(IO, AsyncReadOfInactiveItemsGivesNoCallback) {
    // The items are added inactive. The request is accepted, but with nothing active to deliver
    // not even an empty callback is made.
    const AddedItems items = Add_Items(*group.items.Get(), {u"M1.Psum"}, false);
    Advise_Callback();
    Read_Async(items.Handles(), 1);
    Tick();
    EXPECT_EQ(callback->Count(), 0u);
}

TEST_F(IO, AsyncWriteCompletesWithErrorsOnly) {
    const AddedItems items = Add_Items(*group.items.Get(), {u"M1.Opros_DEV", u"M1.Psum"});
    Advise_Callback();
    std::vector<OPCHANDLE> handles = items.Handles();
    // The temporaries are gone after this line. The copies stay valid because a flag and a double
    // are stored inside the VARIANT; a string value would need an owner that lives on.
    std::vector<VARIANT> values{Variant(true).get(), Variant(1.0).get()};
    DWORD cancel = 0;
    HRESULT* errors = nullptr;
    // M1.Psum is read-only, yet the call reports S_OK for it: rights are checked when the request
    // runs, and the refusal comes with the callback.
    ASSERT_EQ(async->Write(2, handles.data(), values.data(), 9, &cancel, &errors), S_OK);
    EXPECT_EQ(Take_Errors(errors, 2), (std::vector<HRESULT>{S_OK, S_OK})) << "checked only when it runs";
    Tick();
    const auto records = callback->Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, CallbackRecord::WriteComplete);
    EXPECT_EQ(records[0].transaction, 9u);
    EXPECT_EQ(records[0].master_error, S_FALSE);
    EXPECT_EQ(records[0].entries[0].error, S_OK);
    EXPECT_EQ(records[0].entries[0].hClient, 1u);
    EXPECT_EQ(records[0].entries[1].error, OPC_E_BADRIGHTS);
}

TEST_F(IO, CancelledRequestsAreDroppedWithoutCallback) {
    const AddedItems items = Add_Items(*group.items.Get(), {u"M1.Psum"});
    Advise_Callback();
    // Two requests for the same item are queued separately, each with its own cancel ID, so one
    // can be dropped without the other.
    const DWORD first = Read_Async(items.Handles(), 1);
    const DWORD second = Read_Async(items.Handles(), 2);
    EXPECT_NE(first, second);
    EXPECT_EQ(async->Cancel2(first), S_OK);
    EXPECT_EQ(async->Cancel2(123456), E_FAIL);
    Tick();
    const auto records = callback->Records();
    // Only transaction 2 arrives. The cancelled request gives no callback, not even one that
    // reports an error.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].transaction, 2u);
}

TEST_F(IO, Refresh2NeedsAnActiveGroupWithActiveItems) {
    const AddedItems items = Add_Items(*group.items.Get(), {u"M1.Psum", u"M1.Alarm"}, false);
    Advise_Callback();
    DWORD cancel = 0;
    // The group is active here but none of its items is, so there is nothing to refresh.
    EXPECT_EQ(async->Refresh2(OPC_DS_DEVICE, 3, &cancel), E_FAIL);
    HRESULT* errors = nullptr;
    std::vector<OPCHANDLE> first{items.results[0].hServer};
    group.items->SetActiveState(1, first.data(), 1, &errors);
    Take_Errors(errors, 1);
    // The other half: one item is active now, but the group is not.
    Set_Active(false);
    EXPECT_EQ(async->Refresh2(OPC_DS_DEVICE, 3, &cancel), E_FAIL);
    Set_Active(true);
    Publish("M1.Psum", 4);
    ASSERT_EQ(async->Refresh2(OPC_DS_DEVICE, 3, &cancel), S_OK);
    Tick();
    const auto records = callback->Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, CallbackRecord::DataChange);
    // A refresh arrives as a data change, but with the client's transaction number, which sets it
    // apart from the 0 of a subscription.
    EXPECT_EQ(records[0].transaction, 3u);
    EXPECT_EQ(records[0].master_quality, S_OK);
    // The second item is still inactive and is left out.
    ASSERT_EQ(records[0].entries.size(), 1u);
    EXPECT_EQ(records[0].entries[0].value.get().dblVal, 4);
}

TEST_F(IO, SubscriptionSendsAChangedValueOnceAtTheUpdateRate) {
    Add_Items(*group.items.Get(), {u"M1.Psum", u"M1.Serial"});
    Advise_Callback();
    Publish("M1.Psum", 1.5);
    clock().now = kT1;
    // Exactly 1000 ms at a rate of 1000 is not enough. The short tick that follows completes the
    // period, which is why other tests use 1001.
    Tick(milliseconds(1000));
    EXPECT_EQ(callback->Count(), 0u) << "the period has not passed yet";
    Tick();
    auto records = callback->Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].transaction, 0u);
    EXPECT_EQ(records[0].master_error, S_OK);
    // The first callback carries both items, including Serial, which was never published: an
    // item's first state is sent even if nothing has changed.
    ASSERT_EQ(records[0].entries.size(), 2u);
    EXPECT_EQ(records[0].entries[0].value.get().dblVal, 1.5);
    EXPECT_EQ(records[0].entries[0].time, LocalOleDateToUtcFileTime(kT1));

    // Unchanged values go out only once.
    for (int i = 0; i < 3; ++i)
        Tick(milliseconds(1001));
    EXPECT_EQ(callback->Count(), 1u);

    // A new value and a bad flag: only that item, bad, stamped anew.
    Publish("M1.Psum", 2.5, 1);
    // Moving the clock to kT2 lets the next checks tell a new stamp from the kT1 sent before.
    clock().now = kT2;
    Tick(milliseconds(1001));
    records = callback->Records();
    ASSERT_EQ(records.size(), 2u);
    ASSERT_EQ(records[1].entries.size(), 1u);
    EXPECT_EQ(records[1].entries[0].hClient, 1u);
    EXPECT_EQ(records[1].entries[0].quality, OPC_QUALITY_BAD);
    EXPECT_EQ(records[1].entries[0].time, LocalOleDateToUtcFileTime(kT2));
    EXPECT_EQ(records[1].master_quality, S_FALSE);

    OPCSERVERSTATUS* status = nullptr;
    ASSERT_EQ(server->GetStatus(&status), S_OK);
    // The server's last update time follows the latest data sent to the client, here the second
    // callback.
    EXPECT_EQ(status->ftLastUpdateTime, LocalOleDateToUtcFileTime(kT2));
    // The string is a block of its own and must be freed while the structure that points to it
    // still exists.
    CoTaskMemFree(status->szVendorInfo);
    CoTaskMemFree(status);
}

TEST_F(IO, InactiveGroupsAndDisabledCallbacksSendNothingButStillWork) {
    const AddedItems items = Add_Items(*group.items.Get(), {u"M1.Psum"});
    Advise_Callback();
    Set_Active(false);
    // A full period passes, so a missing callback is due to the inactive group and not to the
    // timer.
    Tick(milliseconds(1001));
    EXPECT_EQ(callback->Count(), 0u);

    Set_Active(true);
    // This stops the sending of callbacks but not the work: the group goes on processing its queue
    // and its items.
    ASSERT_EQ(async->SetEnable(0), S_OK);
    BOOL enabled = 1;
    ASSERT_EQ(async->GetEnable(&enabled), S_OK);
    EXPECT_EQ(enabled, 0);
    // This tick has two things to do, the queued read and the first update of the subscription.
    // Neither reaches the sink, but both count as done.
    const DWORD cancel = Read_Async(items.Handles(), 8);
    Tick(milliseconds(1001));
    EXPECT_EQ(callback->Count(), 0u);
    EXPECT_EQ(async->Cancel2(cancel), E_FAIL) << "the request ran";

    // The tick above already sent the value, silently.
    ASSERT_EQ(async->SetEnable(1), S_OK);
    Tick(milliseconds(1001));
    // Had the silent tick not marked the value as sent, it would arrive now. A client that enables
    // callbacks again has to ask for current values itself.
    EXPECT_EQ(callback->Count(), 0u);
}

TEST_F(IO, UnadvisedSinkGetsNoMoreCallbacks) {
    Add_Items(*group.items.Get(), {u"M1.Psum"});
    Advise_Callback();
    Tick(milliseconds(1001));
    EXPECT_EQ(callback->Count(), 1u);
    ASSERT_EQ(Unadvise(*group.items.Get(), cookie), S_OK);
    // A real change, so that a sink still connected would be called at the next tick.
    Publish("M1.Psum", 9);
    clock().now = kT2;
    Tick(milliseconds(1001));
    EXPECT_EQ(callback->Count(), 1u);
    DWORD cancel = 0;
    // With its last sink gone the group refuses asynchronous calls, just as it did before the
    // first one was connected.
    EXPECT_EQ(async->Refresh2(OPC_DS_CACHE, 1, &cancel), CONNECT_E_NOCONNECTION);
}

TEST_F(IO, ItemsAddedLaterAreSentAtTheNextTick) {
    Add_Items(*group.items.Get(), {u"M1.Psum"});
    Advise_Callback();
    // The first item is sent here, so what the next tick sends can come from nothing but the item
    // added after it.
    Tick(milliseconds(1001));
    // Same node, and again client handle 1, since Add_Items counts from 1 in each call. That the
    // node's value has already gone out for the first item must not count for this one.
    Add_Items(*group.items.Get(), {u"M1.Psum"});
    Tick(milliseconds(1001));
    const auto records = callback->Records();
    ASSERT_EQ(records.size(), 2u);
    ASSERT_EQ(records[1].entries.size(), 1u);
    EXPECT_EQ(records[1].entries[0].hClient, 1u) << "the new item, whose value was never sent";
}

TEST_F(IO, ClientMayCallBackIntoTheGroupAndReleaseItFromItsCallback) {
    const AddedItems items = Add_Items(*group.items.Get(), {u"M1.Psum", u"M1.Alarm"});
    Advise_Callback();
    // A reference of its own for the callback to work with, so that the group stays usable until
    // the callback itself lets go of it.
    ComPtr<IOPCItemMgt> held = group.items;
    // This runs in the middle of a tick, while the group is sending. It would hang if the group
    // held a lock that these calls need, and crash if the group were destroyed before the tick had
    // finished with it.
    callback->during = [&](const CallbackRecord&) {
        std::vector<OPCHANDLE> first{items.results[0].hServer};
        HRESULT* errors = nullptr;
        // Removes an item whose value is being delivered at this moment.
        EXPECT_EQ(held->RemoveItems(1, first.data(), &errors), S_OK);
        Take_Errors(errors, 1);
        EXPECT_EQ(Read_Sync(*As<IOPCSyncIO>(held).Get(), OPC_DS_CACHE, {items.results[1].hServer}).hr, S_OK);
        // Disconnects the very sink that is being called.
        EXPECT_EQ(Unadvise(*held.Get(), cookie), S_OK);
        // The client lets go of the group altogether.
        EXPECT_EQ(server->RemoveGroup(group.handle, 1), S_OK);
        // Four references point to the group, and all must go. After the last one the client holds
        // nothing, and the running tick alone still needs the group.
        group.items.Reset();
        sync.Reset();
        async.Reset();
        held.Reset();
    };
    // Taken before the tick: the count of 1 shows that the item exists until the callback removes
    // it.
    const auto destroyed_before = tags().Node("M1.Psum").Instance.load();
    Tick(milliseconds(1001));
    EXPECT_EQ(callback->Count(), 1u);
    EXPECT_EQ(destroyed_before, 1);
    // Alarm's item was not removed by hand, so its count of 0 shows that it went together with the
    // group.
    EXPECT_EQ(tags().Node("M1.Alarm").Instance, 0) << "the group went at the end of the tick";
    // One more period with the group gone: the timer must not reach for it again.
    Tick(milliseconds(1001));
}

}  // namespace
}  // namespace trelmo::testing
