/*
 * Tests connection points, through which a client hands a sink to a server object and gets a
 * cookie to take it back. A small container plays the server: its point reports each connect and
 * disconnect through a callback, and the container remembers the current sink from these events so
 * that it can call it at shutdown. The tests follow a sink through Advise, the shutdown call and
 * Unadvise, and check limits, refusals, enumeration and lifetimes, using reference counts to see
 * who still holds what. The last one lets several threads compete for a single place.
 */
#include "platform/com/connection_point.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/com/opc_io_interfaces.h"
#include "tests/platform/com/test_sink.h"

namespace platform {
namespace {

// An object offering the shutdown connection, as the server object does: one sink at a time,
// remembered by its connect event.
class Container : public ComObject<IConnectionPointContainer> {
  public:
    // The point gets the container's identity, the interface it asks of sinks, the limit and the
    // event callback. The callback uses the other members through this, so point_ is declared
    // last: it is built after them and destroyed before them.
    explicit Container(size_t max_sinks = 1)
        : point_(*GetUnknown(), IID_IOPCShutdown, max_sinks, [this](IUnknown* sink, bool connected) {
              // Both the event list and the remembered sink change under the lock, so ShutDown on
              // another thread sees a complete pointer.
              std::lock_guard lock(mutex_);
              events.push_back(connected);
              client_ = connected ? ComPtr<IUnknown>(sink) : nullptr;
          }) {}

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override {
        *ppEnum = nullptr;
        // Listing the points is not needed here; clients ask for the one they want by its id.
        return E_NOTIMPL;
    }
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override {
        *ppCP = nullptr;
        if (riid != IID_IOPCShutdown)
            return E_NOINTERFACE;
        *ppCP = &point_;
        // The pointer goes to the caller, so the caller needs a reference. The point is a member
        // of the container, and this reference keeps the whole container alive.
        point_.AddRef();
        return S_OK;
    }

    // What the server does when the program closes.
    bool ShutDown() {
        ComPtr<IOPCShutdown> sink;
        {
            // The sink is only copied under the lock and called after it is released. A sink that
            // answered with Unadvise would come back into the event callback, which takes the same
            // mutex and would deadlock.
            std::lock_guard lock(mutex_);
            sink = client_.As<IOPCShutdown>();
        }
        // Nobody is connected, so there is nobody to tell.
        if (!sink)
            return false;
        sink->ShutdownRequest(u"Terminated by User.");
        return true;
    }

    ComPtr<IConnectionPoint> Point() {
        ComPtr<IConnectionPoint> point;
        // ReleaseAndGetAddressOf fits here because the call already returns a counted pointer,
        // which point then owns.
        FindConnectionPoint(IID_IOPCShutdown, point.ReleaseAndGetAddressOf());
        return point;
    }

    std::vector<bool> events;

  private:
    std::mutex mutex_;
    ComPtr<IUnknown> client_;
    ConnectionPoint point_;
};

TEST(ConnectionPoint, SingleSinkAdviseUnadvise) {
    ComPtr<Container> container = MakeComObject<Container>();
    ComPtr<ShutdownSink> sink = MakeComObject<ShutdownSink>();
    ComPtr<IConnectionPoint> point = container->Point();
    EXPECT_FALSE(container->ShutDown());

    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(sink->GetUnknown(), &cookie), S_OK);
    // A cookie is never 0 here, which leaves 0 free to mean that there is no connection.
    EXPECT_NE(cookie, 0u);
    EXPECT_EQ(container->events, std::vector<bool>{true});
    EXPECT_TRUE(container->ShutDown());
    EXPECT_EQ(sink->last_reason, "Terminated by User.");

    ComPtr<ShutdownSink> second = MakeComObject<ShutdownSink>();
    // Preset to 7 so that the 0 below shows a refused Advise clears the cookie.
    DWORD second_cookie = 7;
    EXPECT_EQ(point->Advise(second->GetUnknown(), &second_cookie), CONNECT_E_ADVISELIMIT);
    EXPECT_EQ(second_cookie, 0u);
    EXPECT_EQ(RefsOf(second.Get()), 1u);  // not kept

    // This cookie was not issued, and the refusal must leave the real connection in place, as the
    // successful Unadvise after it shows.
    EXPECT_EQ(point->Unadvise(cookie + 1), CONNECT_E_NOCONNECTION);
    // At this point the sink is held by the test, by the point and by the container's client_,
    // which explains the drop of two.
    const ULONG held = RefsOf(sink.Get());
    ASSERT_EQ(point->Unadvise(cookie), S_OK);
    EXPECT_EQ(RefsOf(sink.Get()), held - 2);  // neither the point nor the container holds it
    EXPECT_EQ(container->events, (std::vector<bool>{true, false}));
    EXPECT_FALSE(container->ShutDown());
    // Still one request, so the shutdown after Unadvise did not reach the old sink.
    EXPECT_EQ(sink->requests, 1);
    EXPECT_EQ(point->Unadvise(cookie), CONNECT_E_NOCONNECTION);

    // The place is free again.
    ASSERT_EQ(point->Advise(second->GetUnknown(), &second_cookie), S_OK);
    // A new connection gets a new cookie, so a client with a stale one cannot cut off its
    // successor.
    EXPECT_NE(second_cookie, cookie);
}

TEST(ConnectionPoint, RefusesSinksWithoutTheInterface) {
    ComPtr<Container> container = MakeComObject<Container>();
    // A container does not have the shutdown interface, which makes it a valid object but an
    // unusable sink.
    ComPtr<Container> not_a_sink = MakeComObject<Container>();
    DWORD cookie = 7;
    EXPECT_EQ(container->Point()->Advise(not_a_sink->GetUnknown(), &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0u);
    EXPECT_EQ(container->Point()->Advise(nullptr, &cookie), E_POINTER);
    // Neither refusal may raise an event, or the container would remember a sink that was never
    // connected.
    EXPECT_TRUE(container->events.empty());
}

TEST(ConnectionPoint, DescribesItselfAndItsContainer) {
    ComPtr<Container> container = MakeComObject<Container>();
    ComPtr<IConnectionPoint> point = container->Point();
    IID iid{};
    EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
    EXPECT_EQ(iid, IID_IOPCShutdown);
    ComPtr<IConnectionPointContainer> back;
    EXPECT_EQ(point->GetConnectionPointContainer(back.ReleaseAndGetAddressOf()), S_OK);
    // The cast brings both sides to the same interface type, so the comparison is between equal
    // kinds of pointer.
    EXPECT_EQ(back.Get(), static_cast<IConnectionPointContainer*>(container.Get()));
    EXPECT_TRUE(point.As<IConnectionPoint>());
    EXPECT_FALSE(point.As<IOPCDataCallback>());
}

TEST(ConnectionPoint, PointKeepsContainerAliveAndContainerReleasesSinks) {
    ComPtr<ShutdownSink> sink = MakeComObject<ShutdownSink>();
    ComPtr<IConnectionPoint> point;
    {
        // The block drops the direct reference to the container, leaving point as the only thing
        // that keeps it alive for the Advise below.
        ComPtr<Container> container = MakeComObject<Container>();
        point = container->Point();
    }
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(sink->GetUnknown(), &cookie), S_OK);
    EXPECT_GT(RefsOf(sink.Get()), 1u);
    // This is the last reference to the container. Its destruction takes the point with it, and
    // both let go of the sink, leaving the test's own reference.
    point.Reset();  // the container goes with its point
    EXPECT_EQ(RefsOf(sink.Get()), 1u);
}

TEST(ConnectionPoint, EnumeratesAdvisedSinks) {
    // The default limit of one would refuse the second sink.
    ComPtr<Container> container = MakeComObject<Container>(ConnectionPoint::kUnlimited);
    ComPtr<IConnectionPoint> point = container->Point();
    ComPtr<ShutdownSink> sinks[3] = {MakeComObject<ShutdownSink>(), MakeComObject<ShutdownSink>(),
                                     MakeComObject<ShutdownSink>()};
    DWORD cookies[3];
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(point->Advise(sinks[i]->GetUnknown(), &cookies[i]), S_OK);
    // Removing the middle one leaves a gap, so the enumeration has to skip it and keep the
    // remaining two in the order they were advised.
    ASSERT_EQ(point->Unadvise(cookies[1]), S_OK);

    ComPtr<IEnumConnections> connections;
    ASSERT_EQ(point->EnumConnections(connections.ReleaseAndGetAddressOf()), S_OK);
    CONNECTDATA data[3] = {};
    ULONG fetched = 0;
    // Three are asked for and two exist. S_FALSE tells of the shortfall, and fetched says how many
    // entries are filled.
    EXPECT_EQ(connections->Next(3, data, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(data[0].dwCookie, cookies[0]);
    EXPECT_EQ(data[1].dwCookie, cookies[2]);
    EXPECT_EQ(data[0].pUnk, sinks[0]->GetUnknown());
    // Each returned pointer carries a reference that the caller has to release, and only the
    // filled entries hold one.
    for (ULONG i = 0; i < fetched; ++i)
        data[i].pUnk->Release();
}

TEST(ConnectionPoint, ConcurrentAdvisesLetOneSinkIn) {
    constexpr int kThreads = 8;
    ComPtr<Container> container = MakeComObject<Container>();
    ComPtr<IConnectionPoint> point = container->Point();
    std::atomic<int> accepted{0};
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Every thread brings its own sink and counts its result in one of the two atomics, so
        // their sum must equal the number of threads.
        threads.emplace_back([&] {
            ComPtr<ShutdownSink> sink = MakeComObject<ShutdownSink>();
            DWORD cookie = 0;
            const HRESULT hr = point->Advise(sink->GetUnknown(), &cookie);
            (hr == S_OK ? accepted : refused)++;
            // The winner leaves at once, so between one and all eight threads can succeed,
            // depending on timing.
            if (hr == S_OK) {
                EXPECT_EQ(point->Unadvise(cookie), S_OK);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Each winner leaves the place free for a later one; never two at once.
    EXPECT_GE(accepted, 1);
    EXPECT_EQ(accepted + refused, kThreads);
    // Each accepted sink gives one connect and one disconnect event. The list is read without the
    // lock because all threads have been joined.
    EXPECT_EQ(container->events.size(), static_cast<size_t>(accepted) * 2);
    // Connects belong at even positions and disconnects at odd ones. Two connects in a row would
    // mean that a sink was let in, or its event delivered, before the previous one had left.
    for (size_t i = 0; i < container->events.size(); ++i)
        EXPECT_EQ(container->events[i], i % 2 == 0) << "advise and unadvise events interleaved at " << i;
}

}  // namespace
}  // namespace platform
