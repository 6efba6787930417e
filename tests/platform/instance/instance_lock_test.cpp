/*
 * Lets one holder at a time own a name within a folder. Acquire tells apart success, a name held
 * by someone else, and a failure such as a bad name or folder. The tests compete for a name inside
 * one process and between a parent and a forked child.
 */
#include "platform/instance/instance_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using Result = InstanceLock::Result;

TEST(InstanceLock, SecondHolderOfTheSameNameIsRefusedUntilTheFirstLetsGo) {
    testsupport::TempDir dir;
    InstanceLock first;
    ASSERT_EQ(first.Acquire("SEB2", dir.path().string()), Result::Acquired);
    InstanceLock second;
    EXPECT_EQ(second.Acquire("SEB2", dir.path().string()), Result::HeldElsewhere);
    EXPECT_FALSE(second.Held());
    InstanceLock other_name;
    EXPECT_EQ(other_name.Acquire("OTHER", dir.path().string()), Result::Acquired);
    first.Release();
    // An object that was refused can try again once the name is free.
    EXPECT_EQ(second.Acquire("SEB2", dir.path().string()), Result::Acquired);
}

TEST(InstanceLock, AnotherProcessIsRefusedAndTheLockDiesWithItsHolder) {
    testsupport::TempDir dir;
    const std::string folder = dir.path().string();
    // The child reports through this pipe, so the parent does not have to guess when the lock is
    // taken.
    int to_parent[2];
    ASSERT_EQ(::pipe(to_parent), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        InstanceLock lock;
        const char held = lock.Acquire("SEB2", folder) == Result::Acquired ? 'y' : 'n';
        (void)!::write(to_parent[1], &held, 1);
        ::pause();  // killed by the parent while holding the lock
        ::_exit(0);
    }
    char held = 0;
    // Blocks until the child has tried to lock; without this wait the parent could get there
    // first.
    ASSERT_EQ(::read(to_parent[0], &held, 1), 1);
    EXPECT_EQ(held, 'y');
    InstanceLock mine;
    EXPECT_EQ(mine.Acquire("SEB2", folder), Result::HeldElsewhere);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The child was killed without calling Release, and it has been waited for, so its lock must
    // have gone with the process.
    EXPECT_EQ(mine.Acquire("SEB2", folder), Result::Acquired);
    ::close(to_parent[0]);
    ::close(to_parent[1]);
}

TEST(InstanceLock, NamesThatWouldLeaveTheFolderAndMissingFoldersFail) {
    testsupport::TempDir dir;
    InstanceLock lock;
    // A name must not be empty or lead out of the folder.
    EXPECT_EQ(lock.Acquire("../SEB2", dir.path().string()), Result::Failed);
    EXPECT_EQ(lock.Acquire("", dir.path().string()), Result::Failed);
    EXPECT_EQ(lock.Acquire("SEB2", dir.File("missing")), Result::Failed);
}

}  // namespace
}  // namespace platform
