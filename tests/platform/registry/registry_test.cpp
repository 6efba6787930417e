/*
 * Tests the registry kept in a file. Reads and changes go through the file, so separate objects
 * and even separate processes on the same path see one another's work. A change is a cycle of
 * reading, editing and saving, which the callback given to Update can call off by returning false.
 */
#include "platform/registry/registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

TEST(Registry, ChangesPersistInTheFileAndAMissingFileReadsEmpty) {
    testsupport::TempDir dir;
    Registry registry(dir.File("sub/registry"));
    EXPECT_FALSE(registry.KeyExists("A"));
    ASSERT_TRUE(registry.SetValue("A\\B", "v", "1"));
    ASSERT_TRUE(registry.CreateKey("C"));
    // A fresh object has nothing in memory, so the value must come from the file; the lookup
    // ignores letter case here too.
    EXPECT_EQ(Registry(dir.File("sub/registry")).GetValue("a\\b", "V"), "1");
    EXPECT_TRUE(registry.DeleteKey("A"));
    // Deleting a missing key still succeeds here, whereas RegistryData::DeleteKey returns false
    // for it.
    EXPECT_TRUE(registry.DeleteKey("A"));
    EXPECT_FALSE(registry.KeyExists("A\\B"));
    EXPECT_TRUE(registry.KeyExists("C"));
}

TEST(Registry, AnAbandonedChangeLeavesTheFileAsItWas) {
    testsupport::TempDir dir;
    Registry registry(dir.File("registry"));
    registry.SetValue("Keep", "", "x");
    const std::string before = dir.Read("registry");
    EXPECT_FALSE(registry.Update([](RegistryData& data) {
        data.DeleteKey("Keep");
        return false;
    }));
    EXPECT_EQ(dir.Read("registry"), before);
}

TEST(Registry, DefaultPathFollowsTheEnvironment) {
    const char* saved_registry = std::getenv("TRELMO_REGISTRY");
    const char* saved_xdg = std::getenv("XDG_CONFIG_HOME");
    // Copies, because the setenv and unsetenv calls below may invalidate the pointers from getenv.
    const std::string keep_registry = saved_registry ? saved_registry : "";
    const std::string keep_xdg = saved_xdg ? saved_xdg : "";
    ::setenv("TRELMO_REGISTRY", "/x/reg", 1);
    EXPECT_EQ(Registry::DefaultPath(), "/x/reg");
    ::unsetenv("TRELMO_REGISTRY");
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(Registry::DefaultPath(), "/cfg/trelmo/registry");
    saved_registry ? ::setenv("TRELMO_REGISTRY", keep_registry.c_str(), 1) : ::unsetenv("TRELMO_REGISTRY");
    saved_xdg ? ::setenv("XDG_CONFIG_HOME", keep_xdg.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
}

// Without the lock, read-change-save cycles of several processes would drop each other's keys.
TEST(Registry, ConcurrentWritersInSeveralProcessesLoseNothing) {
    testsupport::TempDir dir;
    const std::string path = dir.File("registry");
    constexpr int kWriters = 4;
    constexpr int kKeys = 25;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child opens its own object, and leaves through _exit so that it runs neither the
            // rest of the parent's tests nor its exit handlers.
            Registry registry(path);
            bool ok = true;
            // The call stands before "&& ok", so later keys are still written after a failure.
            for (int k = 0; k < kKeys; ++k)
                ok = registry.SetValue("W" + std::to_string(w) + "\\K" + std::to_string(k), "", "v") && ok;
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const RegistryData data = Registry(path).Read();
    // Four writers with 25 distinct keys apiece: a lost update shows as a count below 25.
    for (int w = 0; w < kWriters; ++w)
        EXPECT_EQ(data.SubKeys("W" + std::to_string(w)).size(), static_cast<std::size_t>(kKeys)) << w;
}

}  // namespace
}  // namespace platform
