#include "trelmo/app/thread_binding.h"

#include <gtest/gtest.h>

#include "tests/trelmo/app/polling_test_support.h"

namespace trelmo {
namespace {

using testing::Meter;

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
    EXPECT_EQ(threads[0].Port_Thread, 0);
}

}  // namespace
}  // namespace trelmo
