/*
 * Runs the polling thread against a fake channel, clock and sink that write into one transcript,
 * so the order of sends, reads and publications can be compared with golden text. A test adds
 * meters, builds the thread over them, installs a hook that will stop it, and then calls Run. Time
 * passes only when the thread sleeps on the fake clock, so pauses of minutes cost nothing. The
 * hooks act from inside the thread's own calls to the sink, channel or clock, which makes the
 * moment of a stop or request repeatable.
 */
#include "trelmo/meter/polling_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/trelmo/meter/fake_channel.h"
#include "tests/trelmo/meter/fake_clock.h"
#include "tests/trelmo/meter/recording_log.h"
#include "tests/trelmo/meter/recording_sink.h"
#include "tests/trelmo/meter/thread_plans.h"
#include "tests/trelmo/meter/transcript.h"
#include "trelmo/meter/null_exchange_log.h"

namespace trelmo {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Catalogue numbers used below.
constexpr int kPsum = 1;
constexpr int kPa = 2;
constexpr int kQc = 8;
constexpr int kF = 15;

// Answers after "~" and the address.
const std::string kLinkOk = "R";
const std::string kPsumAnswer = "M01234";
const std::string kFAnswer = "1F4998";
// Powers: total, phases A..C, total reactive, phases A..C.
const std::string kPowersAnswer =
    "36"
    "01234"
    " 00100"
    " 00200"
    "-00300"
    "00456"
    " 00010"
    " 00020"
    " 00030";

// The clock times in the expected log lines count from this moment: 121 s after 10:00:00 gives
// 10:02:01.
double Start_Time() {
    return *platform::EncodeDateTime({2024, 3, 15, 10, 0, 0, 0});
}

std::shared_ptr<const Catalogue> Built_Catalogue() {
    auto catalogue = std::make_shared<Catalogue>();
    Build_Catalogue(*catalogue, true);
    return catalogue;
}

class PollingThreadTest : public ::testing::Test {
  protected:
    // Installs the clock hook that keeps a run from going on for ever. If a test's stop condition
    // never comes, the first sleep past time_limit stops the thread and leaves "time limit" in the
    // transcript. A test that needs the clock sets the fixture's on_sleep, not clock.on_sleep, or
    // it would remove this guard.
    PollingThreadTest() {
        settings.P_S_Q_kVt = true;
        clock.on_sleep = [this](milliseconds elapsed) {
            if (elapsed > time_limit && thread) {
                transcript.Add("time limit");
                thread->Terminate();
            }
            if (on_sleep)
                on_sleep(elapsed);
        };
    }

    // A meter with address and selection; tag numbers as the start of polling assigns them.
    TSET4TM& Add_Meter(const std::string& address, const std::vector<int>& params) {
        // Tag numbers run on from next_tag. With next_tag at 700 and three parameters, the start
        // tag is 701, the alarm tag 702, the parameters 703 to 705, the poll state 706 and the
        // poll time 707. next_tag then becomes 708 and the next meter starts at 709.
        TSET4TM meter;
        meter.Name = "M" + address;
        meter.Adress_SEB_2 = address;
        meter.Password = "12345";
        meter.Kol_Params = static_cast<int32_t>(params.size());
        meter.Nachalo_Tag_OPC = next_tag + 1;
        meter.Alarm_Tag_OPC = next_tag + 2;
        for (int32_t j = 1; j <= meter.Kol_Params; ++j) {
            // The meter's tables count from 1 and the vector from 0, hence the j - 1.
            meter.Numbers_Of_Params_Which_IN_Opros.Set(j, params[j - 1]);
            meter.Num_Of_Tags_Which_IN_Opros.Set(j, next_tag + 2 + j);
        }
        meter.opros_ch_Tag_OPC = next_tag + meter.Kol_Params + 3;
        meter.date_opros_ch_Tag_OPC = next_tag + meter.Kol_Params + 4;
        next_tag += meter.Kol_Params + 5;
        meters.push_back(meter);
        // The reference points into the vector, so the next Add_Meter may invalidate it. Use it at
        // once, as the on-request test does.
        return meters.back();
    }

    // Builds the thread over the meters added so far; the channel answers from the script.
    void Make_Thread(MeterScript script,
                     std::unique_ptr<ExchangeLog> log = std::make_unique<NullExchangeLog>()) {
        // The thread takes ownership of the channel, so the raw pointer is kept first. It lets a
        // test change open_ok or on_send after Make_Thread and is valid only as long as the thread
        // object exists.
        auto fake = std::make_unique<FakeChannel>(transcript, Answer_From(std::move(script)));
        channel = fake.get();
        ThreadPlan plan = testing::Plan_Of(1, meters);
        plan.channel.Port = port;
        thread = std::make_unique<TOpros_device>(
            PollingContext{sink, clock, catalogue, settings, started, polling_on, ".", 1}, std::move(plan),
            std::move(log), std::make_unique<NoModemLink>(), std::move(fake));
    }

    // Stops the thread once the given slot has published its poll time.
    void Stop_After_Poll_Of(int32_t slot) {
        // The poll time is the last thing published for a meter, so a stop here leaves a complete
        // poll in the transcript. This takes the sink's single on_publish hook; a test that needs
        // its own hook must do the stopping there.
        sink.on_publish = [this, slot](const Recorded& p) {
            if (p.G == DateOprosChParam && p.slot == slot)
                thread->Terminate();
        };
    }

    // Blocks until the thread has ended, so hooks and settings must be in place before the call.
    // Afterwards the transcript and publications can be read without racing the thread.
    void Run() {
        thread->Start();
        thread->Join();
        EXPECT_TRUE(thread->Finished());
    }

    // The order of these members matters. The sink is built from the transcript and the catalogue,
    // so both come before it. The thread comes last and is therefore destroyed first, while the
    // sink, clock, settings and flags it was built with still exist.
    Transcript transcript;
    FakeClock clock{Start_Time()};
    std::shared_ptr<const Catalogue> catalogue = Built_Catalogue();
    RecordingSink sink{transcript, *catalogue};
    Settings settings;
    std::atomic<bool> started{true};
    std::atomic<bool> polling_on{true};
    std::vector<TSET4TM> meters;
    std::string port;  // the channel's text in the thread's log lines
    int32_t next_tag = 700;
    // A limit on fake time, not on real time.
    milliseconds time_limit = std::chrono::hours(1);
    std::function<void(milliseconds)> on_sleep;
    FakeChannel* channel = nullptr;
    std::unique_ptr<TOpros_device> thread;
};

TEST_F(PollingThreadTest, OnePassOverTwoMetersWithAGroupAnswer) {
    Add_Meter("001", {kPsum, kPa, kQc});
    Add_Meter("002", {kF, kPsum});
    Make_Thread({{"001", {{"R", kLinkOk}, {"=M", kPsumAnswer}, {"36", kPowersAnswer}}},
                 {"002", {{"R", kLinkOk}, {"1F", kFAnswer}, {"=M", kPsumAnswer}}}});
    Stop_After_Poll_Of(2);
    Run();
    Expect_Golden(transcript, "two_meters_one_pass");

    // Only slot 1 is collected, since the run also publishes the second meter. In the expected
    // list, 0 is the alarm entry, and the poll state appears twice, before and after the values.
    std::vector<int32_t> first_meter;
    for (const Recorded& p : sink.publications)
        if (p.slot == 1)
            first_meter.push_back(p.G);
    // Qc came with the answer to Pa and is not published on its own.
    EXPECT_EQ(first_meter,
              (std::vector<int32_t>{OprosChParam, 0, kPsum, kPa, OprosChParam, DateOprosChParam}));
}

TEST_F(PollingThreadTest, SilentMeterIsCheckedThreeTimesThenPublishedInAlarm) {
    // Two repeats on top of the first try make the three link checks.
    settings.Povtor_Zapros = 2;
    Add_Meter("001", {kPsum, kF, kQc});
    // With an empty script every request gets an empty answer, which the transcript shows as
    // "(nothing)".
    Make_Thread({});
    Stop_After_Poll_Of(1);
    Run();
    Expect_Golden(transcript, "silent_meter_repeats");
}

TEST_F(PollingThreadTest, OnRequestMetersWaitForTheirFlag) {
    // The returned reference is used before the next Add_Meter can move the vector's elements.
    for (const char* address : {"001", "002", "003"})
        Add_Meter(address, {kPsum}).Zapret_Avto_Opros = true;
    Make_Thread({{"001", {{"R", kLinkOk}, {"=M", kPsumAnswer}}},
                 {"002", {{"R", kLinkOk}, {"=M", kPsumAnswer}}},
                 {"003", {{"R", kLinkOk}, {"=M", kPsumAnswer}}}});
    on_sleep = [this](milliseconds elapsed) {
        // The comparison is exact, so the thread's sleeps must add up to precisely 1000 ms at some
        // point. If they stepped over it, nothing would be requested and the run would end at the
        // time limit.
        if (elapsed == seconds(1)) {
            transcript.Add("request #2 and #3");
            thread->Request_Poll(2);
            thread->Request_Poll(3);
        }
    };
    Stop_After_Poll_Of(3);
    Run();
    Expect_Golden(transcript, "on_request");
    EXPECT_TRUE(thread->On_Request());
    // Slot 1 was never requested; slots 2 and 3 must have their flag cleared by the poll. For slot
    // 3 this has to hold even though the stop came while its poll time was being published.
    for (int32_t slot : {1, 2, 3})
        EXPECT_FALSE(thread->Meter_Copy(slot)->Must_Opros_Data) << slot;
}

TEST_F(PollingThreadTest, PortThatCannotBeOpenedPublishesOnlyAlarm) {
    Add_Meter("001", {kPsum, kF});
    Make_Thread({{"001", {{"R", kLinkOk}}}});
    // The channel exists only after Make_Thread, and the port must be shut before Run makes the
    // first try.
    channel->open_ok = false;
    // With no poll expected, the wait for a poll time would not end, so the stop hangs on the
    // alarm entry, number 0.
    sink.on_publish = [this](const Recorded& p) {
        if (p.G == 0)
            thread->Terminate();
    };
    Run();
    Expect_Golden(transcript, "port_not_open");
}

// A dead port is tried again after 1, 2, 4 ... 30 s instead of every 2 ms, said once in the log, and
// polled as soon as it opens at one of these tries.
TEST_F(PollingThreadTest, PortThatCannotBeOpenedIsTriedAfterGrowingPauses) {
    Add_Meter("001", {kPsum});
    auto log = std::make_unique<RecordingLog>();
    // The log moves into the thread, but the reference stays good after Run because the fixture
    // keeps the thread object until the test is over.
    RecordingLog& lines = *log;
    port = "/dev/ttyUSB0";
    Make_Thread({{"001", {{"R", kLinkOk}, {"=M", kPsumAnswer}}}}, std::move(log));
    channel->open_ok = false;
    on_sleep = [this](milliseconds elapsed) {
        if (elapsed >= seconds(100))
            channel->open_ok = true;  // the adapter is plugged in again
    };
    std::vector<milliseconds> alarms;
    // Each cycle publishes entry 0 once, whether or not the port opened, so the times of these
    // publications mark the tries. The hook captures locals by reference, which is sound because
    // Run joins the thread before they go.
    sink.on_publish = [&](const Recorded& p) {
        if (p.G == 0)
            alarms.push_back(clock.elapsed());
        if (p.G == DateOprosChParam)
            thread->Terminate();
    };
    Run();

    std::vector<long> gaps;
    for (std::size_t i = 1; i < alarms.size(); ++i)
        gaps.push_back(std::chrono::round<seconds>(alarms[i] - alarms[i - 1]).count());
    // The last try, at 121 s, finds the port open and polls the meter.
    EXPECT_EQ(gaps, (std::vector<long>{1, 2, 4, 8, 16, 30, 30, 30}));
    // Eight failed cycles with two tries each give 16.
    EXPECT_EQ(std::count(transcript.lines.begin(), transcript.lines.end(), "open failed"), 16)
        << "two tries per cycle: the cycle's own and the meter's";
    EXPECT_EQ(sink.publications.back().G, DateOprosChParam);
    EXPECT_FALSE(sink.publications.back().alarm);
    // The failure is logged at the first try and not repeated for the seven that follow; the next
    // port line comes when it opens.
    const std::vector<std::string> expected_log = {
        "10:00:00 Start Thread ",
        "10:00:00 Порт /dev/ttyUSB0 не открывается (No such file or directory), повтор через 1..30 с ",
        "10:02:01 Порт /dev/ttyUSB0 открыт ", "10:02:01 End Thread "};
    EXPECT_EQ(lines.lines, expected_log);
}

TEST_F(PollingThreadTest, StopRequestEndsThePollBetweenRequests) {
    Add_Meter("001", {kPsum, kF, kPa});
    Make_Thread({{"001", {{"R", kLinkOk}, {"=M", kPsumAnswer}, {"1F", kFAnswer}, {"36", kPowersAnswer}}}});
    // The fake channel calls this hook after it has prepared the answer, so the stop arrives with
    // the reply to "1F" still waiting to be read. The request for kPa, which is next in the
    // selection, must then not be sent.
    channel->on_send = [this](const std::string& frame) {
        if (frame.find("1F") != std::string::npos)
            thread->Terminate();
    };
    Run();
    Expect_Golden(transcript, "terminate_between_requests");
}

TEST_F(PollingThreadTest, StopRequestCutsThePauseBetweenPasses) {
    // The pause is far longer than the 10 s after which the stop is requested, so the run can only
    // end in time by cutting it short.
    settings.Interval_oprosa_ch = 3600;
    Add_Meter("001", {kPsum});
    Make_Thread({{"001", {{"R", kLinkOk}, {"=M", kPsumAnswer}}}});
    const milliseconds stop_at = seconds(10);
    on_sleep = [&](milliseconds elapsed) {
        if (elapsed >= stop_at)
            thread->Terminate();
    };
    Run();
    // The clock moves by whole sleeps, so this bound also limits their length: one long sleep
    // through the pause would carry the clock far past 10.2 s.
    EXPECT_LT(clock.elapsed(), stop_at + milliseconds(200));
}

// Calls the numbers "111" and "222" as asked; only "111" gets through.
class FakeModemLink final : public ModemLink {
  public:
    explicit FakeModemLink(Transcript& transcript) : transcript_(transcript) {}
    int32_t Find_Modem(const std::string&, int32_t) override { return 1; }
    void Begin_Session(int32_t) override {}
    // Makes the thread work through the plan's telephone numbers instead of keeping to one
    // connection.
    bool Calls_Several_Numbers(int32_t) override { return true; }
    void Check_Registration(const ModemCall&) override {}
    bool Dial(const ModemCall& call) override {
        transcript_.Add("dial " + call.Tek_Nomer_telefona + " init \"" + call.Tek_Stroka_inicializ + "\"");
        return call.Tek_Nomer_telefona == "111";
    }
    bool Finish_Pass(const ModemCall& call) override {
        transcript_.Add("end call " + call.Tek_Nomer_telefona);
        return true;
    }
    std::optional<ModemTimeouts> Bound_Timeouts() override { return ModemTimeouts{}; }
    // The fake channel knows nothing of the link, so the filters pass text through unchanged and
    // Is_Whole has no effect on these answers.
    std::string Filter_Outgoing(const std::string& frame) override { return frame; }
    std::string Filter_Incoming(const std::string& answer) override { return answer; }
    bool Is_Whole(std::string_view) override { return false; }

  private:
    Transcript& transcript_;
};

TEST_F(PollingThreadTest, TelephonePassCallsEachNumberAndPublishesItsState) {
    Add_Meter("001", {kPsum});
    Add_Meter("002", {kPsum});
    Add_Meter("003", {kPsum});
    auto fake = std::make_unique<FakeChannel>(transcript,
                                              Answer_From({{"001", {{"R", kLinkOk}, {"=M", kPsumAnswer}}},
                                                           {"002", {{"R", kLinkOk}, {"=M", kPsumAnswer}}},
                                                           {"003", {{"R", kLinkOk}, {"=M", kPsumAnswer}}}}));
    // Built by hand because Make_Thread supplies no telephone numbers and a link without a modem.
    // Meters 1 and 3 share the number "111" but carry different initialisation strings, and the
    // golden text shows which one is dialled with.
    ThreadPlan plan = testing::Plan_Of(1, meters, {{"111", "71,0,1"}, {"222", ""}, {"111", "ignored"}});
    plan.Kol_SET4TM_temp = 3;
    // Three meters but two distinct numbers, hence two groups.
    plan.kol_Group_oprosa_temp = 2;
    thread = std::make_unique<TOpros_device>(
        PollingContext{sink, clock, catalogue, settings, started, polling_on, ".", 1}, std::move(plan),
        std::make_unique<NullExchangeLog>(), std::make_unique<FakeModemLink>(transcript), std::move(fake));
    // Slot 2 sits behind "222", which does not get through. Its poll time is published all the
    // same, and that is what ends the run.
    Stop_After_Poll_Of(2);
    Run();
    Expect_Golden(transcript, "telephone_pass");
}

}  // namespace
}  // namespace trelmo
