/*
 * Checks that RaiseDescriptorLimit lifts the soft limit on open files to the hard one and reports
 * both. The limits belong to the whole process, so the fixture saves them before each test and
 * puts them back after it. The tests move just the soft limit, because a lowered hard limit cannot
 * be raised again without privilege.
 */
#include "platform/fdlimit/descriptor_limit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform {
namespace {

// Puts the process's limits back whatever the test did to them.
class DescriptorLimitTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original_), 0); }
    void TearDown() override { ::setrlimit(RLIMIT_NOFILE, &original_); }

    static rlimit Current() {
        rlimit now{};
        ::getrlimit(RLIMIT_NOFILE, &now);
        return now;
    }

    rlimit original_{};
};

TEST_F(DescriptorLimitTest, ALowSoftLimitIsRaisedToTheHardOne) {
    if (original_.rlim_max < 128)
        GTEST_SKIP() << "hard limit too low to lower the soft one below it";
    const rlimit low{64, original_.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    // Under the low limit the process runs out of descriptors early.
    std::vector<int> held;
    int fd;
    // Takes each free number below 64 until open fails; the errno checked next is that of the
    // failed call.
    while ((fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0)
        held.push_back(fd);
    EXPECT_EQ(errno, EMFILE);

    const DescriptorLimit raised = RaiseDescriptorLimit();
    EXPECT_EQ(raised.soft, original_.rlim_max);
    EXPECT_EQ(raised.hard, original_.rlim_max);
    EXPECT_EQ(Current().rlim_cur, original_.rlim_max);
    fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // open returns the lowest free number, and 0 to 63 are all in use.
    EXPECT_GE(fd, 64);  // past the old limit now
    held.push_back(fd);
    // Closed here because the fixture restores limits, not descriptors. The last entry may be -1
    // if the final open failed.
    for (const int h : held)
        if (h >= 0)
            ::close(h);
}

TEST_F(DescriptorLimitTest, LimitsAlreadyEqualAreLeftAsTheyAre) {
    const rlimit equal{original_.rlim_max, original_.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &equal), 0);
    const DescriptorLimit limit = RaiseDescriptorLimit();
    EXPECT_EQ(limit.soft, original_.rlim_max);
    EXPECT_EQ(limit.hard, original_.rlim_max);
}

}  // namespace
}  // namespace platform
