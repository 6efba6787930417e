/*
 * Drives a whole PollingControl through start-up, runs, timer steps and exit, using a stepping
 * clock and channels that hold each polling thread at its start until a gate opens. While the gate
 * is shut no thread publishes, so the tables show only what the control itself wrote. Tests either
 * write list files and call Start_Up, or fill the tables directly, set Opros_On and call
 * Begin_Opros. The gate must be open before the control is destroyed, because destruction joins
 * the threads.
 */
#include "trelmo/app/polling_control.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"
#include "tests/trelmo/app/polling_test_support.h"
#include "trelmo/model/meter_list_file.h"
#include "trelmo/model/polling_group.h"

namespace trelmo {
namespace {

using testing::Meter;
using testing::Ole;

constexpr int32_t kEnergy = 17;
constexpr int32_t kPa = 2;

// A control whose threads stay at their start until the gate opens; publications are served only
// while the control waits for threads.
class PollingControlTest : public ::testing::Test {
  protected:
    PollingControlTest()
        : control(std::make_unique<PollingControl>(dir.path(), clock, call, grid, channels.Factory())) {}

    ~PollingControlTest() override {
        // The control joins its threads: let them end first.
        control->Stop_Opros();
        // The threads are told to stop before the gate opens. If it stayed shut, the reset below
        // would wait for threads that cannot leave their start.
        channels.gate->Release();
        control.reset();
    }

    // Writes the meter list the next start-up reads.
    void Write_List(const std::vector<TSET4TM>& meters) {
        Tables list;
        testing::Set_Meters(list, meters);
        ASSERT_EQ(Save_Cfg(list, dir.File("SEB_2.cfg")), MeterListSave::Saved);
    }

    TOpros_device& Thread(int32_t number) {
        // Thread numbers count from 1 and the vector from 0. The index is unchecked, so `number`
        // must lie in 1 to Kol_Threads().
        return *control->Threads()[static_cast<std::size_t>(number - 1)];
    }
    int32_t Quality(int32_t tag) const {
        // at() throws for a tag outside the table, so a wrong number fails the test instead of
        // reading foreign memory.
        return control->tables.Tags.at(static_cast<std::size_t>(tag)).Quality;
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(dir.File(name)); }

    testsupport::TempDir dir;
    testing::SteppingClock clock;
    testing::QueuedMainThreadCall call;
    NullGridWriter grid;
    testing::ParkedChannels channels;
    std::unique_ptr<PollingControl> control;
};

TEST_F(PollingControlTest, StartUpWithMetersStartsPollingWithTagsNotReadButEachMetersStateTags) {
    Write_List({Meter("M1", "COM1", {kEnergy, kPa}), Meter("M2", "COM1", {kEnergy, kPa})});
    control->Start_Up();

    EXPECT_TRUE(control->Opros_On);
    EXPECT_TRUE(control->Opros_Started);
    // Both meters are on COM1, and meters on the same port share one thread.
    EXPECT_EQ(control->Kol_Threads(), 1);
    // Sized by the tags numbered: one past M2's last-poll time.
    ASSERT_EQ(control->tables.Tags.size(), 715u);
    EXPECT_EQ(control->tables.Values.size(), 715u);
    // Each meter takes its two parameters plus five more numbers: M1 has 701 to 707 and M2 has 708
    // to 714. With the unused numbers from 0 up, that makes 715 entries.
    EXPECT_EQ(control->tables.Meters[2].Nachalo_Tag_OPC, 708);
    // These are the second, fifth and sixth numbers of each meter. The threads are still held at
    // the gate, so the good quality comes from the start of the run and not from an answer.
    for (const int32_t tag : {702, 705, 706, 709, 712, 713})
        EXPECT_EQ(Quality(tag), kQualityGood) << tag;
    for (const int32_t tag : {0, 701, 703, 704, 707, 708, 710, 711, 714})
        EXPECT_EQ(Quality(tag), kQualityNotRead) << tag;
}

TEST_F(PollingControlTest, StartUpWithoutMetersLeavesPollingOff) {
    control->Start_Up();
    EXPECT_FALSE(control->Opros_On);
    EXPECT_EQ(control->Kol_Threads(), 0);
    EXPECT_TRUE(control->tables.Tags.empty());
    EXPECT_FALSE(Exists("SEB_2.cfg"));
}

TEST_F(PollingControlTest, StartOprosBindsCopiesAndRecordsAndStampsEachMetersOwnTags) {
    TSET4TM on_request = Meter("C", "\\\\.\\COM4", {kEnergy});
    on_request.Zapret_Avto_Opros = true;
    testing::Set_Meters(control->tables,
                        {Meter("A", "\\\\.\\COM3", {kEnergy, kPa}), Meter("B", "\\\\.\\COM3"), on_request,
                         Meter("D", "10.0.0.5", {}, 1, 32100), Meter("E", "\\\\.\\COM3"),
                         Meter("F", "10.0.0.5", {}, 1, 32101)});
    // Telephone entries share the meter's slot: entry 5 belongs to E and must reach E's copy in
    // the thread.
    control->tables.Telefony[5].NomerTelefona = "+7900";
    control->Opros_On = true;
    control->Begin_Opros();

    // Six meters make four threads: A, B and E share COM3, C has COM4, and D and F differ in port
    // although their host is the same.
    ASSERT_EQ(control->Kol_Threads(), 4);
    ASSERT_EQ(channels.made->size(), 4u);
    // The channels are held in a vector counted from 0, so index 2 is the channel of thread 3.
    EXPECT_EQ((*channels.made)[2].Host_Thread, "10.0.0.5");
    for (int32_t n = 1; n <= 4; ++n)
        EXPECT_EQ(Thread(n).Number(), n);
    TOpros_device& com3 = Thread(1);
    ASSERT_EQ(com3.Kol_Devices_In_Thread(), 3);
    // E is fifth in the list but third on COM3. Its copy keeps both numbers, NomerPC for the list
    // and NomerPC_in_Thread for the place in the thread.
    EXPECT_EQ(com3.Meter_Copy(3)->Name, "E");
    EXPECT_EQ(com3.Meter_Copy(3)->NomerPC, 5);
    EXPECT_EQ(com3.Meter_Copy(3)->NomerPC_in_Thread, 3);
    EXPECT_EQ(com3.Telephone_Number(3), "+7900");
    EXPECT_TRUE(com3.Opros_avtomat());
    EXPECT_FALSE(Thread(2).Opros_avtomat());  // its only meter is polled on request
    EXPECT_EQ(Thread(3).Address().Host_Thread, "10.0.0.5");
    EXPECT_EQ(Thread(4).Address().Port_Thread, 32101);

    // The binding is also written back to the meter in the table, not just to the thread's copy.
    const TSET4TM& e = control->tables.Meters[5];
    EXPECT_EQ(e.Nomer_Thread_, 1);
    EXPECT_EQ(e.NomerPC_in_Thread, 3);
    // Meter C (thread 2) follows B (thread 1): each tag carries its own meter's thread.
    const TSET4TM& b = control->tables.Meters[2];
    const TSET4TM& c = control->tables.Meters[3];
    EXPECT_EQ(control->tables.Tags[static_cast<std::size_t>(b.date_opros_ch_Tag_OPC)].Nomer_Th, 1);
    for (int32_t tag = c.Nachalo_Tag_OPC; tag <= c.date_opros_ch_Tag_OPC; ++tag) {
        EXPECT_EQ(control->tables.Tags[static_cast<std::size_t>(tag)].Nomer_Th, 2) << tag;
        EXPECT_EQ(control->tables.Tags[static_cast<std::size_t>(tag)].NomerPC_in_thread, 1) << tag;
    }
    // The list is saved before the threads exist.
    EXPECT_TRUE(Exists("SEB_2.cfg"));
    EXPECT_FALSE(Exists("Thread1.txt"));  // exchange logging is off
}

TEST_F(PollingControlTest, ExchangeLogFilesOnlyWithExchangeLoggingOn) {
    testing::Set_Meters(control->tables, {Meter("A", "COM1")});
    control->settings.Save_Obmen_v_File = true;
    control->Opros_On = true;
    control->Begin_Opros();
    // The stop comes before the gate opens, and Exit then joins the thread, so the log file is
    // looked for only after its thread has ended.
    control->Stop_Opros();
    channels.gate->Release();
    control->Exit();
    EXPECT_TRUE(Exists("Thread1.txt"));
}

TEST_F(PollingControlTest, TablesReachTheTagsOfMetersWithManyParameters) {
    // 705 numbers a meter: the tables reach the last of them.
    const std::vector<TSET4TM> meters(270, Meter("A", "COM1", std::vector<int32_t>(700, kEnergy)));
    testing::Set_Meters(control->tables, meters);
    control->Opros_On = true;
    control->Begin_Opros();
    const TSET4TM& last = control->tables.Meters[270];
    // The first meter starts at 701, so the last number is 700 + 270 * 705 = 191050, just above
    // the bound of 191000. Tables sized by 700 parameters a meter plus 2000 spare would be too
    // short.
    ASSERT_GT(last.date_opros_ch_Tag_OPC, 270 * 700 + 2000);
    EXPECT_GT(control->tables.Tags.size(), static_cast<std::size_t>(last.date_opros_ch_Tag_OPC));
    EXPECT_GT(control->tables.Values.size(), static_cast<std::size_t>(last.date_opros_ch_Tag_OPC));
}

TEST_F(PollingControlTest, PublicationsOfAThreadOutsideTheCurrentRunAreDropped) {
    testing::Set_Meters(control->tables, {Meter("A", "COM1", {kEnergy})});
    control->Opros_On = true;
    control->Begin_Opros();
    const int32_t alarm = control->tables.Meters[1].Alarm_Tag_OPC;

    // Same number and the same meter copy, but not a thread of this run.
    testing::IdleThreadContext context;
    std::unique_ptr<TOpros_device> stranger =
        testing::Make_Idle_Thread(context, testing::Plan_Of(1, {control->tables.Meters[1]}));
    const AnswerState answer;
    // The publisher and the value are the only parts a caller varies. Thread(1) is looked up at
    // each call, so after a restart the meter copy is that of the new run.
    const auto alarm_of = [&](PublisherId from, double value) {
        return Publication{from, 1, Thread(1).Meter_Copy(1), 0, value, alarm, 0, answer};
    };
    // The value is read through the table each time, so no reference is held across the second
    // Begin_Opros.
    const auto alarm_value = [&] { return control->tables.Values[static_cast<std::size_t>(alarm)]; };
    control->Store(alarm_of(stranger->Publisher(), 1.0));
    EXPECT_EQ(alarm_value(), 0.0);
    control->Store(alarm_of(Thread(1).Publisher(), 1.0));
    EXPECT_EQ(alarm_value(), 1.0);

    // Thread 1 of the run before, once a new run has given its number to a new thread.
    const PublisherId previous = Thread(1).Publisher();
    control->Begin_Opros();
    // The thread number is the same in both runs, so the number alone could not tell a late
    // publication from a current one.
    ASSERT_EQ(Thread(1).Publisher().thread, previous.thread);
    control->Store(alarm_of(previous, 2.0));
    // The value 1.0 from the first run is still there: the restart kept it and the late 2.0 was
    // dropped.
    EXPECT_EQ(alarm_value(), 1.0);
    control->Store(alarm_of(Thread(1).Publisher(), 2.0));
    EXPECT_EQ(alarm_value(), 2.0);
}

TEST_F(PollingControlTest, StopReturnsAtOnceAndANewRunWaitsBoundedForTheOldThreads) {
    testing::Set_Meters(control->tables, {Meter("A", "COM1")});
    control->Opros_On = true;
    control->Begin_Opros();
    // The pointer outlives the run because the control keeps an ending thread until it has been
    // joined, and this one cannot end while the gate is shut.
    TOpros_device* old = &Thread(1);

    control->Opros_On = false;
    control->Begin_Opros();
    EXPECT_EQ(control->Kol_Threads(), 0);
    EXPECT_EQ(control->Ending_Threads(), 1u);  // still held at its start
    EXPECT_TRUE(old->Terminated());

    // The old thread cannot end: the new run starts anyway after the bounded wait.
    control->Opros_On = true;
    // The wait is measured on the stepping clock that the control was given, not in real time.
    const auto before = clock.Monotonic();
    control->Begin_Opros();
    EXPECT_GE(clock.Monotonic() - before, PollingControl::kPortReleaseWait);
    EXPECT_EQ(control->Kol_Threads(), 1);
    EXPECT_EQ(control->Ending_Threads(), 1u);

    // Once it has ended, the timer joins it.
    control->Stop_Opros();
    channels.gate->Release();
    // Real threads are ending here, so the limit uses the real clock and not the stepping one.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (control->Ending_Threads() > 0 && std::chrono::steady_clock::now() < deadline) {
        // A thread may be waiting for its publication to be served and could not end otherwise.
        // The timer step then joins those that have ended.
        call.Serve_Pending();
        control->Timer_Step(Ole(2024, 3, 15, 12, 0, 30));
        std::this_thread::yield();
    }
    EXPECT_EQ(control->Ending_Threads(), 0u);
}

TEST_F(PollingControlTest, ProfileScheduleRequestsEveryCopyOfTheRunOnly) {
    testing::Set_Meters(control->tables, {Meter("A", "COM1"), Meter("B", "COM1"), Meter("C", "COM2")});
    control->settings.Can_Arhc_period = true;
    control->settings.Arhc_Period_Timeout = 6;
    control->Opros_On = true;
    control->Begin_Opros();

    // The request belongs to second 10 alone. Second 11 is tried first, while the flags are still
    // clear, so a wrong request would show.
    control->Profile_Step(Ole(2024, 3, 15, 6, 0, 11));
    EXPECT_FALSE(Thread(1).Must_opros_thread);
    control->Profile_Step(Ole(2024, 3, 15, 6, 0, 10));
    // Both threads are covered, the one on COM1 with its two meters and the one on COM2 with C.
    for (const auto& thread : control->Threads()) {
        EXPECT_TRUE(thread->Must_opros_thread);
        for (int32_t k = 1; k <= thread->Kol_Devices_In_Thread(); ++k) {
            EXPECT_TRUE(thread->Meter_Copy(k)->MustGetProfil1);
            EXPECT_TRUE(thread->Meter_Copy(k)->Must_Opros_Data);
        }
    }

    // After a stop the old threads receive nothing.
    TOpros_device* old = &Thread(2);
    control->Stop_Opros();
    // The schedule above set this flag. It is cleared so that a request reaching the stopped
    // thread would be visible.
    old->Must_opros_thread = false;
    control->Request_Profiles();
    EXPECT_FALSE(old->Must_opros_thread);
}

TEST_F(PollingControlTest, TimerSavesTheValueFileInSecondZeroOfEvenMinutes) {
    // The odd minute goes first, since the absence of the file proves something only before the
    // first save.
    control->Timer_Step(Ole(2024, 3, 15, 14, 3, 0));
    EXPECT_FALSE(Exists("SEB_2.val"));
    control->Timer_Step(Ole(2024, 3, 15, 14, 2, 0));
    EXPECT_TRUE(Exists("SEB_2.val"));
}

TEST_F(PollingControlTest, TimerStartsGroupsDueNow) {
    testing::Set_Meters(control->tables, {Meter("A", "COM1")});
    // Groups, times and device names all count from 1, so each list is sized for one entry and
    // filled at index 1.
    control->groups.Reset(1);
    TGroup_oprosa& group = control->groups.Groups[1];
    group.Resize_Times(1);
    group.Times[1] = "08:00";
    group.Resize_DEVs(1);
    group.DEVs[1] = "A";
    // Half a second past 08:00:00 still matches the group's "08:00". The group names its meter by
    // Name, and with no run started the request is seen on the meter in the table.
    control->Timer_Step(Ole(2024, 3, 15, 8, 0, 0, 500));
    EXPECT_TRUE(control->tables.Meters[1].Must_Opros_Data);
    EXPECT_TRUE(group.Must_opros);
}

TEST_F(PollingControlTest, ExitSavesEveryListAndJoinsEveryThread) {
    Write_List({Meter("A", "COM1", {kEnergy}), Meter("B", "COM2")});
    dir.Write("SEB_2.gr", "1\r\nGroup1\r\n1\r\n08:00\r\n1\r\nA\r\n");
    control->Start_Up();
    ASSERT_EQ(control->Kol_Threads(), 2);
    // The files are removed after start-up, so those found at the end can only have been written
    // since then.
    for (const char* name : {"SEB_2.cfg", "SEB_2.gr", "SEB_2.val"})
        std::filesystem::remove(dir.File(name));
    channels.gate->Release();  // the threads now run and publish

    control->Exit();

    EXPECT_EQ(control->Kol_Threads(), 0);
    EXPECT_EQ(control->Ending_Threads(), 0u);
    EXPECT_FALSE(control->Opros_On);
    // The group list comes back byte for byte as it was read.
    EXPECT_EQ(dir.Read("SEB_2.gr"), "1\r\nGroup1\r\n1\r\n08:00\r\n1\r\nA\r\n");
    Tables saved;
    // Reading the list into fresh tables shows that the saved file is complete, independently of
    // what the control still holds in memory.
    Load_Cfg(saved, dir.File("SEB_2.cfg"));
    EXPECT_EQ(saved.Kol_SET4TM, 2);
    // Two meters polled automatically: each holds its "0" line and its date line.
    EXPECT_EQ(dir.Read("SEB_2.val").substr(0, 3), "0\r\n");
}

}  // namespace
}  // namespace trelmo
