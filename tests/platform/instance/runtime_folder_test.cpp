/*
 * Pins down where the user's runtime folder comes from: the environment variable as it stands,
 * else a private folder made under TMPDIR, and which folders the privacy check behind it accepts.
 */
#include "platform/instance/runtime_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using testsupport::ScopedEnv;

TEST(RuntimeFolder, XdgRuntimeDirWinsWhenSet) {
    ScopedEnv xdg("XDG_RUNTIME_DIR", "/run/user/1000");
    EXPECT_EQ(UserRuntimeFolder(), "/run/user/1000");
}

TEST(RuntimeFolder, WithoutItAPrivateFolderIsMadeInTheTemporaryFolder) {
    testsupport::TempDir dir;
    ScopedEnv xdg("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv tmp("TMPDIR", dir.path().c_str());
    // The effective user id in the name keeps users who share one temporary folder apart.
    const std::string expected = dir.File("trelmo-" + std::to_string(::geteuid()));
    EXPECT_EQ(UserRuntimeFolder(), expected);
    struct stat st {};
    ASSERT_EQ(::stat(expected.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(UserRuntimeFolder(), expected);  // a second call finds it
}

TEST(RuntimeFolder, AFolderOthersMayEnterOrALinkIsRefused) {
    testsupport::TempDir dir;
    const std::string open_folder = dir.File("open");
    ASSERT_EQ(::mkdir(open_folder.c_str(), 0700), 0);
    // The umask cuts the mode given to mkdir but not the one given to chmod, so 0755 holds under
    // any umask.
    ASSERT_EQ(::chmod(open_folder.c_str(), 0755), 0);
    EXPECT_FALSE(EnsurePrivateFolder(open_folder));
    const std::string link = dir.File("link");
    const std::string target = dir.File("target");
    ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    EXPECT_FALSE(EnsurePrivateFolder(link));
    // The link's target passes by itself, so the refusal above is due to the link.
    EXPECT_TRUE(EnsurePrivateFolder(target));
}

}  // namespace
}  // namespace platform
