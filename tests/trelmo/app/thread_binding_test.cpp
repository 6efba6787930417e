/*
 * Builds small meter tables and checks how meters are grouped into polling threads, then how one
 * group becomes the plan its thread works from. Bind_Meters_To_Threads returns a list counted from
 * 0 that holds meter numbers counted from 1. Plan_Thread takes one entry of that list, copies its
 * meters and writes thread and slot numbers back into the tables, tags included, so the tags are
 * numbered first.
 */
#include "trelmo/app/thread_binding.h"

#include <gtest/gtest.h>

#include "tests/trelmo/app/polling_test_support.h"
#include "tests/trelmo/model/model_test_support.h"

namespace trelmo {
namespace {

using testing::Meter;

// Meters 1, 2 and 5 share COM3 and so one thread, though others stand between them. Meters 4 and 6
// have the same address but TCP ports 32100 and 32101, which makes two channels.
TEST(ThreadBinding, OneThreadPerChannelInTheOrderOfTheChannelsFirstMeters) {
    Tables tables;
    testing::Set_Meters(tables, {Meter("A", "\\\\.\\COM3"), Meter("B", "\\\\.\\COM3"),
                                 Meter("C", "\\\\.\\COM4"), Meter("D", "10.0.0.5", {}, 1, 32100),
                                 Meter("E", "\\\\.\\COM3"), Meter("F", "10.0.0.5", {}, 1, 32101)});
    const std::vector<ThreadChannel> threads = Bind_Meters_To_Threads(tables);
    ASSERT_EQ(threads.size(), 4u);
    EXPECT_EQ(threads[0].Port, "\\\\.\\COM3");
    EXPECT_EQ(threads[0].meters, (std::vector<int32_t>{1, 2, 5}));
    EXPECT_EQ(threads[1].meters, (std::vector<int32_t>{3}));
    EXPECT_EQ(threads[2].meters, (std::vector<int32_t>{4}));
    EXPECT_EQ(threads[3].meters, (std::vector<int32_t>{6}));
    EXPECT_EQ(threads[0].RTU_TCP_Thread, 0);
    EXPECT_EQ(threads[0].Host_Thread, "");
    EXPECT_EQ(threads[2].RTU_TCP_Thread, 1);
    EXPECT_EQ(threads[2].Host_Thread, "10.0.0.5");
    EXPECT_EQ(threads[2].Port_Thread, 32100);
    EXPECT_EQ(threads[3].Port_TCP_Thread, 32101);
}

// S is serial (RTU_TCP 0), yet its Port text equals that of both TCP threads. It gets no thread of
// its own and goes to the second one, not the first match.
TEST(ThreadBinding, SerialMeterOnATcpAddressJoinsTheLastCreatedThread) {
    Tables tables;
    testing::Set_Meters(tables, {Meter("D", "10.0.0.5", {}, 1, 32100), Meter("F", "10.0.0.5", {}, 1, 32101),
                                 Meter("S", "10.0.0.5")});
    const std::vector<ThreadChannel> threads = Bind_Meters_To_Threads(tables);
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_EQ(threads[1].meters, (std::vector<int32_t>{2, 3}));
}

TEST(ThreadBinding, TcpMeterWithoutAddressGetsNoHost) {
    Tables tables;
    testing::Set_Meters(tables, {Meter("T", "", {}, 1, 4001)});
    const std::vector<ThreadChannel> threads = Bind_Meters_To_Threads(tables);
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads[0].RTU_TCP_Thread, 1);
    EXPECT_EQ(threads[0].Host_Thread, "");
    // The meter's TCP port 4001 is not taken over when the address is empty.
    EXPECT_EQ(threads[0].Port_Thread, 0);
}

TEST(ThreadBinding, PlanCopiesTheBoundMetersAndTellsTheRecordsTheirSlots) {
    Tables tables;
    testing::Set_Meters(tables, {Meter("A", "COM3", {17}), Meter("B", "COM4"), Meter("C", "COM3", {17, 2})});
    tables.Telefony[3].NomerTelefona = "+7900";
    testing::NumberTags(tables);
    const std::vector<ThreadChannel> threads = Bind_Meters_To_Threads(tables);
    ASSERT_EQ(threads.size(), 2u);

    // Entry 0 of the list becomes thread number 1. Slots in the plan count from 1, so two meters
    // need vectors of three, and meter 3 sits in slot 2 while NomerPC keeps its number in the
    // tables.
    const ThreadPlan plan = Plan_Thread(tables, threads[0], 1, 2);
    EXPECT_EQ(plan.Number_of_Thread, 1);
    EXPECT_EQ(plan.channel.Port, "COM3");
    ASSERT_EQ(plan.SET4_Thread.size(), 3u);
    ASSERT_EQ(plan.NomerTelefona_Thread.size(), 3u);
    EXPECT_EQ(plan.SET4_Thread[2].Name, "C");
    EXPECT_EQ(plan.SET4_Thread[2].NomerPC, 3);
    EXPECT_EQ(plan.SET4_Thread[2].NomerPC_in_Thread, 2);
    EXPECT_EQ(plan.NomerTelefona_Thread[2].NomerTelefona, "+7900");
    // The telephone items are numbered above every catalogue number of the run.
    EXPECT_EQ(plan.Kol_SET4TM_temp, 3);
    EXPECT_EQ(plan.Kol_params_SET4TM_temp, 700);
    EXPECT_EQ(plan.kol_Group_oprosa_temp, 2);

    const TSET4TM& c = tables.Meters[3];
    EXPECT_EQ(c.Nomer_Thread_, 1);
    EXPECT_EQ(c.NomerPC_in_Thread, 2);
    for (int32_t tag = c.Nachalo_Tag_OPC; tag <= c.date_opros_ch_Tag_OPC; ++tag)
        EXPECT_EQ(tables.Tags[static_cast<std::size_t>(tag)].NomerPC_in_thread, 2) << tag;
    EXPECT_EQ(tables.Meters[2].Nomer_Thread_, 0);  // another thread's meter
}

}  // namespace
}  // namespace trelmo
