/*
 * Checks how a group of meters is polled on schedule. Starting a group marks each named meter in
 * the global record and, when threads are given, in the thread's own copy, and wakes the thread.
 * Later steps watch the copies and end the group once those it remembers are no longer wanted; a
 * step also starts the group when one of its times is due. Tests play the threads' part by
 * withdrawing polls themselves and pass the time in, so nothing depends on the clock.
 */
#include "trelmo/app/group_schedule.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/trelmo/app/polling_test_support.h"
#include "tests/trelmo/model/model_test_support.h"

namespace trelmo {
namespace {

using testing::Meter;
using testing::Ole;

// Meters "A" (slot 1) and "B" (slot 2, behind a modem number) on thread 1, another "A" (slot 3) on
// thread 2, bound as a polling run binds them; the threads are never started.
class GroupScheduleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::Set_Meters(tables, {Meter("A", "COM1", {17}), Meter("B", "COM1"), Meter("A", "COM2")});
        // The number must be set before the plans below, which are built from these phone entries.
        tables.Telefony[2].NomerTelefona = "+79001234567";
        testing::NumberTags(tables);
        // Bound as a run binds them: the copies know their global slots.
        std::vector<TSET4TM> copies;
        // Slots count from 1. Meters 1 and 2 become places 1 and 2 of thread 1; meter 3 becomes
        // place 1 of thread 2.
        for (int32_t m = 1; m <= 3; ++m) {
            TSET4TM& meter = tables.Meters[static_cast<std::size_t>(m)];
            meter.Nomer_Thread_ = m < 3 ? 1 : 2;
            meter.NomerPC_in_Thread = m < 3 ? m : 1;
            // Copied after the binding is set, so the copy carries its thread and place; the
            // global slot is then written to the copy alone.
            copies.push_back(meter);
            copies.back().NomerPC = m;
        }
        threads.push_back(testing::Make_Idle_Thread(
            context, testing::Plan_Of(1, {copies[0], copies[1]}, {tables.Telefony[1], tables.Telefony[2]})));
        threads.push_back(testing::Make_Idle_Thread(context, testing::Plan_Of(2, {copies[2]})));
    }

    // Both numbers count from 1, while the vector of threads counts from 0.
    const TSET4TM& Copy(int32_t thread, int32_t k) const {
        return *threads[static_cast<std::size_t>(thread - 1)]->Meter_Copy(k);
    }

    // Names and times are stored from element 1 on; element 0 stays unused.
    static TGroup_oprosa Group(std::vector<std::string> names, std::vector<std::string> times = {"08:00"}) {
        TGroup_oprosa group;
        group.Name = "G";
        group.Resize_DEVs(static_cast<int32_t>(names.size()));
        for (std::size_t j = 0; j < names.size(); ++j)
            group.DEVs[j + 1] = names[j];
        group.Resize_Times(static_cast<int32_t>(times.size()));
        for (std::size_t j = 0; j < times.size(); ++j)
            group.Times[j + 1] = times[j];
        return group;
    }

    // A meter's poll state is published as a tag value; the record holds only the index of that
    // tag.
    double Poll_State(int32_t m) const {
        return tables
            .Values[static_cast<std::size_t>(tables.Meters[static_cast<std::size_t>(m)].opros_ch_Tag_OPC)];
    }

    // An hour past the default 08:00, so a step at this time only looks for the end of a poll and
    // does not start one.
    const double outside_window = Ole(2024, 3, 15, 9, 0, 30);
    // Members are destroyed in reverse order, so the threads go before the context they were made
    // with.
    Tables tables;
    testing::IdleThreadContext context;
    std::vector<std::unique_ptr<TOpros_device>> threads;
};

TEST_F(GroupScheduleTest, StartRequestsEveryNamedMeterInRecordCopyAndThread) {
    // Set beforehand so that the test can see the start clear it.
    threads[0]->Must_End_Opros = true;
    TGroup_oprosa group = Group({"B", "A", "nobody"});
    Start_Group_Opros(group, tables, threads);

    EXPECT_TRUE(group.Must_opros);
    for (int32_t m = 1; m <= 3; ++m) {
        EXPECT_TRUE(tables.Meters[static_cast<std::size_t>(m)].Must_Opros_Data) << m;
        EXPECT_EQ(Poll_State(m), 1.0) << m;
    }
    EXPECT_TRUE(Copy(1, 1).Must_Opros_Data);  // both meters named "A"
    EXPECT_TRUE(Copy(1, 2).Must_Opros_Data);
    EXPECT_TRUE(Copy(2, 1).Must_Opros_Data);
    EXPECT_TRUE(threads[0]->Must_opros_thread);
    EXPECT_TRUE(threads[1]->Must_opros_thread);
    EXPECT_FALSE(threads[0]->Must_End_Opros);
    EXPECT_TRUE(threads[0]->Telephone_Groups()[2].Must_connect);  // B's number
    EXPECT_TRUE(threads[0]->Telephone_Groups()[1].Must_connect);  // A's (empty) number
    // The last meter of a shared name is the one remembered.
    EXPECT_EQ(group.DEVs_Nums, (std::vector<int32_t>{0, 2, 3, 0}));
    // Element 0 is unused. B is slot 2 on thread 1, "A" is remembered as slot 3 on thread 2, and
    // the unknown name keeps 0 in both lists.
    EXPECT_EQ(group.Thread_Nums, (std::vector<int32_t>{0, 1, 2, 0}));
}

TEST_F(GroupScheduleTest, FinishesAtTheTickAfterTheThreadsClearedTheirCopies) {
    TGroup_oprosa group = Group({"B", "A"});
    Start_Group_Opros(group, tables, threads);
    Group_Step(group, tables, threads, outside_window);
    EXPECT_TRUE(group.Must_opros);

    // The argument is the place within the thread, not the global slot.
    threads[0]->Withdraw_Poll(2);  // B polled
    Group_Step(group, tables, threads, outside_window);
    EXPECT_TRUE(group.Must_opros);

    // The other "A", in slot 1, is still requested here, yet the group ends: only the remembered
    // meters are waited for.
    threads[1]->Withdraw_Poll(1);  // the remembered "A" polled
    Group_Step(group, tables, threads, outside_window);
    EXPECT_FALSE(group.Must_opros);
}

TEST_F(GroupScheduleTest, GroupOfUnknownNamesStartsAndFinishesAtOnce) {
    TGroup_oprosa group = Group({"nobody"});
    Start_Group_Opros(group, tables, threads);
    // The start marks the group as running even when no name is found; the next step finds nothing
    // to wait for.
    EXPECT_TRUE(group.Must_opros);
    Group_Step(group, tables, threads, outside_window);
    EXPECT_FALSE(group.Must_opros);
}

TEST_F(GroupScheduleTest, WhilePollingIsOffOnlyTheGlobalRecordsAreMarked) {
    TGroup_oprosa group = Group({"B"});
    // An empty list of threads stands for polling being off. The fixture's threads exist but are
    // not passed, so their copies stay untouched.
    Start_Group_Opros(group, tables, RunThreads{});
    EXPECT_TRUE(tables.Meters[2].Must_Opros_Data);
    EXPECT_FALSE(Copy(1, 2).Must_Opros_Data);
    EXPECT_FALSE(threads[0]->Must_opros_thread);
    // Without threads there is no copy to wait for, so the group ends though B was not polled.
    Group_Step(group, tables, RunThreads{}, outside_window);
    EXPECT_FALSE(group.Must_opros);
}

TEST_F(GroupScheduleTest, DueTimeIsRequestedOnEveryTickOfItsFirstTenSeconds) {
    struct Tick {
        double now;
        bool requested;
    };
    // The window includes 08:00:00 and excludes 08:00:10, so 9.5 seconds still counts. 20:00 shows
    // that 8 in the evening does not match.
    const Tick ticks[] = {{Ole(2024, 3, 15, 7, 59, 59, 500), false}, {Ole(2024, 3, 15, 8, 0, 0), true},
                          {Ole(2024, 3, 15, 8, 0, 5, 500), true},    {Ole(2024, 3, 15, 8, 0, 9, 500), true},
                          {Ole(2024, 3, 15, 8, 0, 10), false},       {Ole(2024, 3, 15, 20, 0, 0), false}};
    // The same time in two spellings, with and without the leading zero.
    TGroup_oprosa group = Group({"B"}, {"08:00", "8:00"});
    for (const Tick& tick : ticks) {
        // Cleared before each tick, so a set flag can only come from this step and not from an
        // earlier one.
        tables.Meters[2].Must_Opros_Data = false;
        Group_Step(group, tables, RunThreads{}, tick.now);
        EXPECT_EQ(tables.Meters[2].Must_Opros_Data, tick.requested) << platform::FormatLongTime(tick.now);
    }
}

}  // namespace
}  // namespace trelmo
