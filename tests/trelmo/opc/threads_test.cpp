// The server under concurrent use: the real group timer thread with clients calling into the group
// from their callbacks and from other threads, the first client's build with a second one waiting,
// clients held until start-up is complete, and program shutdown while clients come and go.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <thread>
#include <vector>

#include "tests/platform/com/test_sink.h"
#include "tests/trelmo/opc/server_fixture.h"

namespace trelmo::testing {
namespace {

using std::chrono::milliseconds;

// An upper bound for waits on other threads. A wait ends as soon as its condition holds, so the
// full twenty seconds pass only when something is stuck.
constexpr milliseconds kPatience{20'000};

class Threads : public OPCServerTest {};

TEST_F(Threads, TimerThreadSubscriptionWithClientsCallingIntoTheGroup) {
    const ComPtr<IOPCServer> server = Connect();
    AddedGroup group = Add_Group(*server.Get(), u"g", true, 100);
    const AddedItems items = Add_Items(*group.items.Get(), {u"M1.Psum", u"M1.Serial"});
    const auto callback = MakeComObject<RecordingCallback>();
    // From inside every callback: a read, an item added and removed again, a state change.
    ComPtr<IOPCItemMgt> from_callback = group.items;
    // These calls re-enter the group on the thread that is delivering its callback. If the group
    // held a non-recursive lock during delivery, the first of them would block for good.
    callback->during = [&](const CallbackRecord&) {
        EXPECT_EQ(Read_Sync(*As<IOPCSyncIO>(from_callback).Get(), OPC_DS_CACHE, items.Handles()).hr, S_OK);
        const AddedItems extra = Add_Items(*from_callback.Get(), {u"M1.Alarm"}, false);
        std::vector<OPCHANDLE> handles = extra.Handles();
        HRESULT* errors = nullptr;
        EXPECT_EQ(from_callback->RemoveItems(1, handles.data(), &errors), S_OK);
        Take_Errors(errors, 1);
    };
    // The hook is assigned before the callback is advised and the timer started, because from then
    // on the timer thread may read it.
    Advise(*group.items.Get(), *callback->GetUnknown());
    timer().Start();

    // Another client thread of the same client reads and churns items all the while.
    std::atomic<bool> stop{false};
    // This thread adds and removes an item while ticks walk the same group, so the group's item
    // list changes between and during deliveries.
    std::thread other([&] {
        const ComPtr<IOPCSyncIO> io = As<IOPCSyncIO>(group.items);
        while (!stop) {
            EXPECT_EQ(Read_Sync(*io.Get(), OPC_DS_DEVICE, items.Handles()).hr, S_OK);
            const AddedItems added = Add_Items(*group.items.Get(), {u"M1.Relay"});
            std::vector<OPCHANDLE> handles = added.Handles();
            HRESULT* errors = nullptr;
            group.items->RemoveItems(1, handles.data(), &errors);
            Take_Errors(errors, 1);
        }
    });

    for (int value = 1; value <= 20; ++value) {
        // Time is set before the value is published, because the other thread may read the device
        // in between. In the opposite order it could store the new value under the previous stamp.
        // Value 5, for example, belongs to 46001.005.
        clock().now = 46001.0 + value / 1000.0;
        Publish("M1.Psum", value);
        // 150 ms is more than the group's period of 100 ms, so the timer thread finds an update
        // due.
        clock().Advance(milliseconds(150));
        // The next value waits until this one has arrived. Publishing without waiting could
        // overwrite a value before a tick saw it, and the later check for all twenty would fail.
        ASSERT_TRUE(callback->Wait_For(
            [value](const std::vector<CallbackRecord>& records) {
                for (const CallbackRecord& r : records)
                    for (const ItemResult& e : r.entries)
                        if (e.value.vt() == VT_R8 && e.value.get().dblVal == value)
                            return true;
                return false;
            },
            kPatience))
            << "value " << value;
    }
    // The churning thread is stopped first, then the timer. The hook is cleared and its interface
    // released only after that, when no timer thread is left to call it.
    stop = true;
    other.join();
    timer().Stop();
    callback->during = nullptr;
    from_callback.Reset();

    // Each value went out once, in order, with its own stamp (the churned items are no numbers).
    std::vector<double> sent;
    for (const CallbackRecord& r : callback->Records())
        for (const ItemResult& e : r.entries)
            if (e.value.vt() == VT_R8) {
                sent.push_back(e.value.get().dblVal);
                EXPECT_EQ(e.time, LocalOleDateToUtcFileTime(46001.0 + e.value.get().dblVal / 1000.0));
            }
    // Exactly twenty entries, with entry i equal to i + 1, rules out a value that was lost, sent
    // twice or sent out of order.
    ASSERT_EQ(sent.size(), 20u);
    for (std::size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(sent[i], static_cast<double>(i + 1));
}

TEST_F(Threads, SubscriptionSettlesOnTheLastValueWhateverReadsRacedItsTicks) {
    const ComPtr<IOPCServer> server = Connect();
    const AddedGroup group = Add_Group(*server.Get(), u"g", true, 100);
    const AddedItems subscribed = Add_Items(*group.items.Get(), {u"M1.Psum"});
    // The racing reads go through a second group without a callback, so they affect the
    // subscription only through the node that both groups share.
    const AddedGroup readers = Add_Group(*server.Get(), u"readers", false);
    const AddedItems read_items = Add_Items(*readers.items.Get(), {u"M1.Psum"});
    const auto callback = MakeComObject<RecordingCallback>();
    Advise(*group.items.Get(), *callback->GetUnknown());

    // Another client's device reads of the same node, each of which may store a value the tables
    // have moved on from, racing the ticks' reads.
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        const ComPtr<IOPCSyncIO> io = As<IOPCSyncIO>(readers.items);
        while (!stop)
            EXPECT_EQ(Read_Sync(*io.Get(), OPC_DS_DEVICE, read_items.Handles()).hr, S_OK);
    });
    // Two values in turn, so the tables often hold again what a tick saw before; a tick after
    // each publication.
    constexpr int kPublications = 2001;
    // The values alternate 1, 0, 1 and so on. The count is odd, so the last publication is i =
    // 2001 with 2001 % 2 = 1, the value expected at the end.
    for (int i = 1; i <= kPublications; ++i) {
        clock().now = 46001.0 + i / 1e6;
        Publish("M1.Psum", i % 2);
        // The timer thread is not started in this test. Ticks are made from the loop, one after
        // each publication, and race only with the reader thread.
        Tick(milliseconds(150));
    }
    // The reader must have ended before the last tick, or one of its reads could still store
    // something after it and the checks below would be unreliable.
    stop = true;
    reader.join();

    // Quiet now: one tick brings the node up to the tables and sends what the client lacks.
    clock().now = 46002.0;
    Tick(milliseconds(150));
    // Reading the cache shows what the node holds after the tick, without fetching the tables
    // again and so hiding a node left behind.
    const SyncRead cached = Read_Sync(*As<IOPCSyncIO>(group.items).Get(), OPC_DS_CACHE, subscribed.Handles());
    ASSERT_EQ(cached.hr, S_OK);
    EXPECT_EQ(cached.items[0].value.get().dblVal, 1);
    const std::vector<CallbackRecord> records = callback->Records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().entries.back().value.get().dblVal, 1);
    // Equal stamps show that the client was sent the very update the node now holds, not an
    // earlier 1 from the alternating series.
    EXPECT_EQ(records.back().entries.back().time, cached.items[0].time);
    // One more tick without a new publication must send nothing. A further record would mean that
    // the group had not noted what it had already delivered.
    Tick(milliseconds(150));
    EXPECT_EQ(callback->Count(), records.size()) << "nothing left to send";
}

TEST_F(Threads, AsyncRequestsFromManyThreadsAllComplete) {
    const ComPtr<IOPCServer> server = Connect();
    const AddedGroup group = Add_Group(*server.Get(), u"g", true, 100);
    const AddedItems items = Add_Items(*group.items.Get(), {u"M1.Psum", u"M1.Opros_DEV"});
    const auto callback = MakeComObject<RecordingCallback>();
    Advise(*group.items.Get(), *callback->GetUnknown());
    timer().Start();

    constexpr int kThreads = 4;
    constexpr int kRequests = 25;
    std::vector<std::thread> clients;
    for (int t = 0; t < kThreads; ++t)
        clients.emplace_back([&, t] {
            // Each thread obtains its own interface pointer, but all four use the same group and
            // callback, so their requests compete inside one object.
            const ComPtr<IOPCAsyncIO2> io = As<IOPCAsyncIO2>(group.items);
            for (int i = 0; i < kRequests; ++i) {
                std::vector<OPCHANDLE> handles = items.Handles();
                DWORD cancel = 0;
                HRESULT* errors = nullptr;
                // The numbers are nonzero and differ between threads: thread 2 at i = 5 uses 2006,
                // and with 25 requests per thread the ranges cannot meet.
                const auto transaction = static_cast<DWORD>(t * 1000 + i + 1);
                if (i % 2 == 0) {
                    EXPECT_EQ(io->Read(2, handles.data(), transaction, &cancel, &errors), S_OK);
                } else {
                    // The raw variants are copied out of temporaries that end with this statement.
                    // That works because a boolean owns no memory; a string here would leave a
                    // dangling pointer.
                    VARIANT values[2] = {Variant(false).get(), Variant(false).get()};
                    EXPECT_EQ(io->Write(2, handles.data(), values, transaction, &cancel, &errors), S_OK);
                }
                Take_Errors(errors, 2);
            }
        });
    for (std::thread& client : clients)
        client.join();
    // A completion may arrive after the client threads have been joined, so the test waits for all
    // 4 * 25 = 100. Data changes are left out of the count because the running timer can send
    // those to the same callback.
    EXPECT_TRUE(callback->Wait_For(
        [](const std::vector<CallbackRecord>& records) {
            return std::count_if(records.begin(), records.end(), [](const CallbackRecord& r) {
                       return r.kind != CallbackRecord::DataChange;
                   }) == kThreads * kRequests;
        },
        kPatience));
    // Stopped before the function ends, so the timer thread is not at work while the group and
    // callback are being released.
    timer().Stop();
}

// A main thread that runs the build only when the test serves it.
class QueuedMain {
  public:
    // Blocks the calling thread until its work has been run by whichever thread calls Serve_One.
    void Run(const std::function<void()>& work) {
        bool done = false;
        std::unique_lock lock(mutex_);
        // The job refers to local variables of this call. They stay valid because Run does not
        // return before the job has set done.
        queue_.push_back([&] {
            work();
            // The flag changes under the mutex, so the waiting thread cannot check it, miss the
            // notification and then sleep for good.
            const std::lock_guard finished(mutex_);
            done = true;
            changed_.notify_all();
        });
        changed_.notify_all();
        // Waiting releases the mutex, which lets Serve_One take the job and lets the job lock the
        // mutex when it finishes.
        changed_.wait(lock, [&] { return done; });
    }
    void Serve_One() {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            // It does not matter whether the server or the client comes first: with an empty queue
            // this waits for a job to be added.
            changed_.wait(lock, [&] { return !queue_.empty(); });
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        // Run after the lock is released, because the job locks the same non-recursive mutex at
        // its end and would otherwise deadlock.
        work();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> queue_;
};

TEST_F(Threads, FirstClientBuildsOnTheMainThreadAndASecondWaitsForIt) {
    QueuedMain main_thread;
    // Installed before any client thread exists, so the first build already goes through the
    // queue.
    tags().run_on_main = [&](const std::function<void()>& work) { main_thread.Run(work); };
    std::atomic<std::size_t> nodes_seen[2] = {0, 0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 2; ++i)
        clients.emplace_back([&, i] {
            const ComPtr<IOPCServer> server = Connect();
            nodes_seen[i] = tags().root.Nodes().size();
        });
    // Exactly one job is served. If the second client queued a build as well, it would wait in Run
    // with nobody to serve it and the joins below would hang.
    main_thread.Serve_One();
    for (std::thread& client : clients)
        client.join();
    EXPECT_EQ(tags().builds, 1);
    // Both clients must see all 12 nodes as soon as Connect returns. A smaller number would mean
    // that one of them got in while the tree was being built.
    EXPECT_EQ(nodes_seen[0], 12u);
    EXPECT_EQ(nodes_seen[1], 12u);
}

class HeldClients : public OPCServerTest {
  protected:
    // Keeps start-up pending, so the test can connect a client first and release it later with its
    // own call to Start.
    HeldClients() { start_at_once_ = false; }
};

TEST_F(HeldClients, ClientsAreServedOnlyOnceStartUpIsComplete) {
    std::atomic<bool> connected{false};
    std::thread client([&] {
        const ComPtr<IOPCServer> server = Connect();
        connected = true;
    });
    // The thread may or may not have reached Connect by now. In either case no client may have got
    // through, been counted or triggered the build.
    EXPECT_FALSE(connected);
    EXPECT_EQ(tags().root.GetServerCount(), 0);
    EXPECT_FALSE(tags().root.AddressSpaceInit());
    // Start lets the held client continue. The join that follows returns only if its Connect call
    // comes back.
    tags().root.Start();
    client.join();
    EXPECT_TRUE(connected);
}

TEST_F(Threads, ShutdownWhileClientsComeAndGo) {
    constexpr int kClients = 4;
    std::atomic<int> requests{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&] {
            for (int round = 0; round < 20; ++round) {
                const ComPtr<IOPCServer> server = Connect();
                // All four clients use the same group name at the same time, which works because
                // names are kept per client.
                const AddedGroup group = Add_Group(*server.Get(), u"g");
                const auto sink = MakeComObject<ShutdownSink>();
                ComPtr<IConnectionPoint> point;
                server.As<IConnectionPointContainer>()->FindConnectionPoint(IID_IOPCShutdown,
                                                                            point.ReleaseAndGetAddressOf());
                DWORD cookie = 0;
                point->Advise(sink->GetUnknown(), &cookie);
                // The thread's own group guarantees at least one. An exact number cannot be
                // expected while three other clients add and drop theirs.
                EXPECT_GE(tags().root.GetGroupCount(), 1);
                // The advice is withdrawn before the sink and the server go out of scope, possibly
                // while a shutdown pass is calling the sinks.
                point->Unadvise(cookie);
                requests += sink->requests;
            }
        });
    // Fifty passes run over the list of servers while 4 * 20 = 80 connections appear and vanish,
    // so a pass can meet a server that is being released.
    for (int i = 0; i < 50; ++i) {
        tags().root.ShutDown();
        tags().root.GetGroupCount();
    }
    for (std::thread& client : clients)
        client.join();
    // All client pointers were released when the threads ended, so a remaining count would mean
    // that a shutdown pass had kept a reference.
    EXPECT_EQ(tags().root.GetServerCount(), 0);
    // A shutdown with no client left must also return normally.
    tags().root.ShutDown();
}

}  // namespace
}  // namespace trelmo::testing
