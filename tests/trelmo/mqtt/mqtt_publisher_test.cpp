// The publisher's own rules on a fake broker link and a fake clock: full state at connection,
// changes from the feed, only the latest value while the broker is away, the back-off, a refusal
// said once, poll requests and the goodbye.

#include "trelmo/mqtt/mqtt_publisher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/wait_until.h"
#include "trelmo/model/catalogue.h"
#include "trelmo/model/tables.h"
#include "trelmo/opc/tag_handlers.h"

namespace trelmo {
namespace {

using std::chrono::milliseconds;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr std::chrono::seconds kPatience{10};

// The test thread moves the time while the publisher's own thread reads it, so both counters are
// atomic. Sleep returns at once, so no test pays real time for a simulated wait.
class FakeClock final : public platform::TimeSource {
  public:
    std::chrono::steady_clock::time_point Monotonic() override {
        // The count is what Let_It_Run watches: a growing number shows that the publisher's loop
        // is still turning.
        ++reads;
        return std::chrono::steady_clock::time_point{} + milliseconds(now_ms.load());
    }
    double NowLocal() override { return 46000.5; }
    void Sleep(milliseconds) override {}

    // Milliseconds since the steady clock's epoch, starting at 1000 s. Time stands still until a
    // test calls Advance.
    std::atomic<int64_t> now_ms{1'000'000};
    std::atomic<long> reads{0};
};

// What the links of a test share: the broker's behaviour and what reached it.
struct FakeBroker {
    std::mutex lock;
    bool up = true;     // else Connect fails as on a closed port
    int refuse = 0;     // the answer to a connection
    bool lose = false;  // the next step ends a connection
    int attempts = 0;
    std::vector<Message> published;
    std::deque<Message> incoming;
};

// Plays the network side of a connection. Connect and Publish just record what was asked, under
// the broker's lock; their outcomes are reported later from Step, as a real client learns of them
// from its network loop. It holds references, so the broker and the events must outlive it.
class FakeLink final : public BrokerLink {
  public:
    FakeLink(FakeBroker& broker, LinkEvents& events) : broker_(broker), events_(events) {}

    std::optional<std::string> Connect(const std::string&) override {
        const std::lock_guard lock(broker_.lock);
        // Counted before the check of `up`, so a failed attempt is counted like a successful one.
        ++broker_.attempts;
        if (!broker_.up)
            return "Connection refused";
        // Success here means just that the connection was opened. Whether the broker accepts it is
        // said by the next Step, through the connected event.
        answer_due_ = true;
        return std::nullopt;
    }
    bool Publish(const std::string& topic, const std::string& payload, int, bool) override {
        const std::lock_guard lock(broker_.lock);
        // Topic and payload are kept in the order of publishing; the quality of service and the
        // retain flag are not recorded.
        broker_.published.push_back({topic, payload});
        // The acknowledgement is owed until Step delivers it.
        ++unacknowledged_;
        return true;
    }
    bool Subscribe(const std::string&, int) override { return true; }
    std::optional<std::string> Step(milliseconds) override {
        std::this_thread::sleep_for(milliseconds(1));  // the network's pace, not a wait for a result
        // The shared state is copied out under the lock and the events are raised after it is
        // released. An event handler that publishes takes the same mutex in Publish, and would
        // deadlock if Step still held it.
        int refuse = 0;
        bool lose = false;
        std::deque<Message> incoming;
        {
            const std::lock_guard lock(broker_.lock);
            refuse = broker_.refuse;
            // Reading the flag also clears it, so setting `lose` ends one connection and the one
            // after it stays up.
            lose = std::exchange(broker_.lose, false);
            incoming.swap(broker_.incoming);
        }
        // Cleared before the event goes out, so one Connect gets exactly one answer.
        if (std::exchange(answer_due_, false))
            events_.connected(refuse, refuse == 0 ? "" : "Connection Refused: not authorised.");
        // One event for each Publish. The counter is read anew every round, so a message published
        // from inside the event is acknowledged in this same step.
        for (; unacknowledged_ > 0; --unacknowledged_)
            events_.published();
        for (const Message& m : incoming)
            events_.message(m.topic, m.payload);
        // Reported last: messages and acknowledgements already taken in this step reach the
        // publisher before it hears of the loss.
        if (lose)
            return "The connection was lost.";
        return std::nullopt;
    }
    void Close(milliseconds) override {}

  private:
    FakeBroker& broker_;
    LinkEvents& events_;
    bool answer_due_ = false;
    int unacknowledged_ = 0;
};

// Puts a real publisher over a real tag tree and tables, with the clock and the broker link faked.
// Tests change tables, clock or broker from their own thread and then wait for the effect, because
// the publisher works on another thread.
class MqttPublisherTest : public ::testing::Test {
  protected:
    MqttPublisherTest() : root(clock) {
        auto built = std::make_shared<Catalogue>();
        Build_Catalogue(*built, true);
        // Filled through a mutable pointer first, then shared as const, which is how the context
        // hands it out.
        catalogue = built;
        Bind_Tag_Handlers(root, context);
        // Assigned after the handlers are bound, so this recorder is the one in place whatever the
        // binding sets. A write is noted as item=boolean/type.
        root.OnWrite = [this](sOPCNode& node, const platform::VARIANT& value, const std::string&,
                              platform::VARTYPE type) {
            const std::lock_guard lock(writes_lock);
            writes.push_back(node.stItemID + "=" + std::to_string(value.boolVal) + "/" +
                             std::to_string(type));
        };
        root.Start();
        settings.Enabled = true;
    }
    // Stops the publisher while everything it refers to still exists. After a test that has
    // already called Stop this is a second call, so Stop has to bear being repeated.
    ~MqttPublisherTest() override {
        if (publisher)
            publisher->Stop([] {});
    }

    // Meters and their parameters are numbered from 1. The slash in "M/2" is deliberate: it would
    // split a topic level, so the tests on this meter also cover the escaping to "M%2F2".
    static void Load_List(Tables& tables) {
        tables.Resize_Meters(2);
        tables.Meters[1].Name = "M1";
        tables.Meters[1].Kol_Params = 2;
        tables.Meters[1].Numbers_Of_Params_Which_IN_Opros.Set(1, 1);   // Psum
        tables.Meters[1].Numbers_Of_Params_Which_IN_Opros.Set(2, 15);  // F
        tables.Meters[2].Name = "M/2";
        tables.Meters[2].Kol_Params = 1;
        tables.Meters[2].Numbers_Of_Params_Which_IN_Opros.Set(1, 1);
    }

    // Settings and the broker's first behaviour are to be chosen before this call; from here on
    // the broker is shared with the publisher's thread and needs its lock.
    void Start() {
        publisher = std::make_unique<MqttPublisher>(
            settings, root, context,
            [this](const std::string& line) {
                // Lines may come from the publisher's thread while the test counts them.
                const std::lock_guard lock(log_lock);
                log.push_back(line);
            },
            [this](const MqttSettings&, LinkEvents& events) {
                return std::make_unique<FakeLink>(broker, events);
            });
        publisher->Start();
    }

    // A tag of meter `slot`: 0 its Alarm, n its n-th parameter.
    int32_t Tag(std::size_t slot, std::size_t n) {
        return n == 0 ? tables.Meters[slot].Alarm_Tag_OPC : tables.Meters[slot].Num_Of_Tags_Which_IN_Opros[n];
    }
    // Value and quality change under one write lock, so a reader holding the guard cannot meet a
    // new value with the old quality.
    void Set(std::size_t slot, std::size_t n, double value, int32_t quality = kQualityGood) {
        const auto lock = guard.Write();
        const auto t = static_cast<std::size_t>(Tag(slot, n));
        tables.Values[t] = value;
        tables.Tags[t].Quality = quality;
    }
    // The publisher's clock moves on; its feed takes what changed once kStep has passed.
    void Advance(milliseconds step) { clock.now_ms += step.count(); }
    // The publisher has gone round its loop a few times since: done with what it was doing, such as
    // reading the clock for its next attempt.
    void Let_It_Run() {
        // A single further read could belong to the round already under way, so three are awaited.
        // A failed ASSERT leaves just this helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to end the test.
        const long from = clock.reads;
        ASSERT_TRUE(testsupport::WaitUntil([&] { return clock.reads >= from + 3; }, kPatience));
    }
    std::vector<std::string> Payloads(const std::string& topic) {
        const std::lock_guard lock(broker.lock);
        std::vector<std::string> payloads;
        for (const Message& m : broker.published)
            if (m.topic == topic)
                payloads.push_back(m.payload);
        return payloads;
    }
    // Looks at the latest payload of the topic: a value that was sent and then replaced does not
    // count, and a topic with no message gives false.
    bool Published(const std::string& topic, const std::string& payload) {
        const std::vector<std::string> payloads = Payloads(topic);
        return !payloads.empty() && payloads.back() == payload;
    }
    bool Eventually(const std::function<bool()>& condition) {
        return testsupport::WaitUntil(condition, kPatience);
    }
    int Attempts() {
        const std::lock_guard lock(broker.lock);
        return broker.attempts;
    }
    // Counts lines holding the text, not its occurrences, so a repeated message shows as a count
    // above 1.
    int Log_Lines_With(const std::string& part) {
        const std::lock_guard lock(log_lock);
        int count = 0;
        for (const std::string& line : log)
            count += line.find(part) != std::string::npos ? 1 : 0;
        return count;
    }

    FakeClock clock;
    Tables tables;
    TablesGuard guard;
    std::shared_ptr<const Catalogue> catalogue;
    // Stays empty: there are no device threads behind the tag handlers here.
    std::vector<std::unique_ptr<TOpros_device>> no_threads;
    TagContext context{tables,
                       guard,
                       clock,
                       [](const std::function<void()>& work) { work(); },
                       [this] { return PollingThreads(no_threads); },
                       [this] { return catalogue; },
                       &MqttPublisherTest::Load_List};
    sOPC root;
    MqttSettings settings;
    FakeBroker broker;
    std::mutex log_lock;
    std::vector<std::string> log;
    std::mutex writes_lock;
    std::vector<std::string> writes;
    // Declared last and so destroyed first, before the broker, the log and the locks that its
    // callbacks use.
    std::unique_ptr<MqttPublisher> publisher;
};

TEST_F(MqttPublisherTest, ConnectionGetsTheFullStateAndChangesFollow) {
    // Set looks tags up in the meter list, so the address space is built here before any value is
    // stored; the other tests set values only after Start.
    root.InitAddressSpace();
    Set(1, 1, 12.345);
    Set(2, 1, 0, 1);
    Start();
    // The checks below do not wait, which relies on "online" being sent after the full state. The
    // value 12.345 goes out with two decimals as "12.35"; M/2 has a bad quality while its alarm is
    // 0, so it carries a text and the error mark "r".
    ASSERT_TRUE(Eventually([&] { return Published("trelmo/status", "online"); }));
    EXPECT_TRUE(Published("trelmo/devices/M1/controls/Psum", "12.35"));
    EXPECT_TRUE(Published("trelmo/devices/M1/controls/Psum/meta/error", ""));
    EXPECT_TRUE(Published("trelmo/devices/M1/controls/Opros_DEV", "0"));
    EXPECT_TRUE(Published("trelmo/devices/M%2F2/controls/Psum", "Нет данных"));
    EXPECT_TRUE(Published("trelmo/devices/M%2F2/controls/Psum/meta/error", "r"));
    EXPECT_THAT(Payloads("trelmo/devices/M1/controls/F/meta").at(0), HasSubstr("\"units\": \"Hz\""));
    EXPECT_THAT(Payloads("trelmo/devices/M%2F2/meta").at(0), HasSubstr("\"name\": \"M/2\""));
    EXPECT_TRUE(Payloads("homeassistant/sensor/x").empty());

    Set(1, 1, 20);
    Set(2, 1, 7.5);
    Advance(MqttPublisher::kStep);
    // Waiting for the second meter's value lets the M1 checks go without a wait of their own, as
    // M1's change is out by then.
    ASSERT_TRUE(Eventually([&] { return Published("trelmo/devices/M%2F2/controls/Psum", "7.50"); }));
    EXPECT_TRUE(Published("trelmo/devices/M1/controls/Psum", "20.00"));
    EXPECT_TRUE(Published("trelmo/devices/M%2F2/controls/Psum/meta/error", ""));
    // The mark is said when it moves, not with every value.
    EXPECT_THAT(Payloads("trelmo/devices/M1/controls/Psum/meta/error"), ElementsAre(""));

    // A meter that lost its link: its bad values say so once the alarm moves.
    Set(2, 1, 0, 1);
    Advance(MqttPublisher::kStep);
    ASSERT_TRUE(Eventually([&] { return Published("trelmo/devices/M%2F2/controls/Psum", "Нет данных"); }));
    // Only the alarm tag moves here. Psum keeps its value and quality, yet its text has to change,
    // because the text for a bad value depends on the meter's alarm.
    Set(2, 0, 1);
    Advance(MqttPublisher::kStep);
    EXPECT_TRUE(Eventually(
        [&] { return Published("trelmo/devices/M%2F2/controls/Psum", "Нет связи со счетчиком"); }));
}

TEST_F(MqttPublisherTest, WhileTheBrokerIsAwayOnlyTheLatestValueWaits) {
    broker.up = false;
    Start();
    ASSERT_TRUE(Eventually([&] { return Attempts() == 1; }));
    // The first attempt must have finished with the clock before it moves, or the next attempt
    // would be timed from the later reading.
    ASSERT_NO_FATAL_FAILURE(Let_It_Run());
    // The loop is let run after each step so that the feed takes 1, 2 and 3 as separate changes.
    // Without that the test could pass merely because the feed saw 3 alone.
    for (const double value : {1.0, 2.0, 3.0}) {
        Set(1, 1, value);
        Advance(MqttPublisher::kStep);
        ASSERT_NO_FATAL_FAILURE(Let_It_Run());
    }
    {
        const std::lock_guard lock(broker.lock);
        broker.up = true;
    }
    // The first back-off lasts one second, so this makes an attempt due now that the broker is up.
    Advance(std::chrono::seconds(1));
    ASSERT_TRUE(Eventually([&] { return Published("trelmo/status", "online"); }));
    EXPECT_THAT(Payloads("trelmo/devices/M1/controls/Psum"), ElementsAre("3.00"));
}

TEST_F(MqttPublisherTest, AttemptsBackOffFromOneSecondToAMinuteAndTheFailureIsSaidOnce) {
    broker.up = false;
    Start();
    ASSERT_TRUE(Eventually([&] { return Attempts() == 1; }));
    ASSERT_NO_FATAL_FAILURE(Let_It_Run());
    // Each wait is probed from both sides: for 4 s, nothing may happen after 3999 ms and the
    // attempt must come at 4000. The wait doubles up to 32; the next would be 64 and is cut to 60,
    // and the second 60 shows that it stays there.
    for (const int seconds : {1, 2, 4, 8, 16, 32, 60, 60}) {
        SCOPED_TRACE(seconds);
        const int attempts = Attempts();
        Advance(milliseconds(seconds * 1000 - 1));
        // Gives the loop time to make an attempt too early; without it an unchanged count would
        // prove nothing.
        ASSERT_NO_FATAL_FAILURE(Let_It_Run());
        EXPECT_EQ(Attempts(), attempts);
        Advance(milliseconds(1));
        ASSERT_TRUE(Eventually([&] { return Attempts() == attempts + 1; }));
        // The next wait is counted from the failed attempt, so the publisher has to be through
        // with it before the clock moves again.
        ASSERT_NO_FATAL_FAILURE(Let_It_Run());
    }
    // Nine attempts have failed by now, the first and one per wait, and they share a single line.
    EXPECT_EQ(Log_Lines_With("no connection to 127.0.0.1:1883: Connection refused"), 1);
    EXPECT_EQ(publisher->Status().state, BrokerState::Lost);
}

TEST_F(MqttPublisherTest, ARefusalIsSaidOnceAndALostConnectionIsTriedAgainAtOnce) {
    broker.refuse = 5;
    Start();
    ASSERT_TRUE(Eventually([&] { return publisher->Status().state == BrokerState::Refused; }));
    ASSERT_NO_FATAL_FAILURE(Let_It_Run());
    // Refusals back off like failed connections: the second attempt comes after 1 s and the third
    // after 2 s more.
    for (int attempts = 2; attempts <= 3; ++attempts) {
        Advance(std::chrono::seconds(attempts - 1));
        ASSERT_TRUE(Eventually([&] { return Attempts() == attempts; }));
        ASSERT_NO_FATAL_FAILURE(Let_It_Run());
    }
    EXPECT_EQ(Log_Lines_With("refused the connection: Connection Refused: not authorised."), 1);

    {
        const std::lock_guard lock(broker.lock);
        broker.refuse = 0;
    }
    // The third refusal left a wait of 4 s, the next step of the same doubling.
    Advance(std::chrono::seconds(4));
    ASSERT_TRUE(Eventually([&] { return publisher->Status().state == BrokerState::Connected; }));
    EXPECT_EQ(publisher->Status_Text(), "MQTT: connected to 127.0.0.1:1883");
    // Read before the loss is ordered, otherwise the new attempt could already be in the count.
    const int attempts = Attempts();
    {
        const std::lock_guard lock(broker.lock);
        broker.lose = true;
    }
    // No clock needed: the first attempt after a loss goes at once.
    ASSERT_TRUE(Eventually([&] { return Attempts() == attempts + 1; }));
    EXPECT_TRUE(Eventually([&] { return publisher->Status().state == BrokerState::Connected; }));
    EXPECT_EQ(Log_Lines_With("The connection was lost."), 1);
    // One "online" for each accepted connection, and nothing on the status topic for the refused
    // ones or for the loss.
    EXPECT_EQ(Payloads("trelmo/status"), (std::vector<std::string>{"online", "online"}));
}

TEST_F(MqttPublisherTest, APollRequestIsTheOpcWriteAndAnythingElseIsLogged) {
    Start();
    ASSERT_TRUE(Eventually([&] { return Published("trelmo/status", "online"); }));
    {
        const std::lock_guard lock(broker.lock);
        // The link delivers these in order and the valid request stands last, so once its write
        // appears the two bad ones have been handled. The first has a payload that is not
        // accepted, the second names an unknown meter.
        broker.incoming = {{"trelmo/devices/M1/controls/Opros_DEV/on", "yes"},
                           {"trelmo/devices/Nobody/controls/Opros_DEV/on", "1"},
                           {"trelmo/devices/M%2F2/controls/Opros_DEV/on", "1"}};
    }
    ASSERT_TRUE(Eventually([&] {
        const std::lock_guard lock(writes_lock);
        return !writes.empty();
    }));
    // Leaves time for an unwanted further write to show up. The lock is taken after this wait,
    // because a write needs it and would hold up the publisher's thread.
    Let_It_Run();
    const std::lock_guard lock(writes_lock);
    // The escaped level is turned back into the name "M/2", and the value is a COM boolean:
    // VARIANT_TRUE is -1 and VT_BOOL is 11.
    EXPECT_THAT(writes, ElementsAre("M/2.Opros_DEV=-1/11"));
    EXPECT_EQ(Log_Lines_With("MQTT: ignored"), 2);
}

TEST_F(MqttPublisherTest, AStopSaysOffline) {
    Start();
    ASSERT_TRUE(Eventually([&] { return Published("trelmo/status", "online"); }));
    // The goodbye must be the very last message, so the checks look at the end of the list and not
    // just at the status topic.
    publisher->Stop([] {});
    const std::lock_guard lock(broker.lock);
    EXPECT_EQ(broker.published.back().topic, "trelmo/status");
    EXPECT_EQ(broker.published.back().payload, "offline");
}

TEST_F(MqttPublisherTest, DiscoveryConfigsFollowTheSetting) {
    settings.Discovery = true;
    Start();
    ASSERT_TRUE(Eventually([&] { return Published("trelmo/status", "online"); }));
    // Walks the list directly: Payloads matches one exact topic, and calling it with this lock
    // held would lock the mutex twice.
    const std::lock_guard lock(broker.lock);
    int configs = 0;
    for (const Message& m : broker.published)
        configs += m.topic.starts_with("homeassistant/sensor/") ? 1 : 0;
    // Alarm, Psum, F and Date_Last_opros of M1, Alarm, Psum and Date_Last_opros of M/2.
    EXPECT_EQ(configs, 7);
}

}  // namespace
}  // namespace trelmo
