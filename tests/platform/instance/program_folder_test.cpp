/*
 * Checks how a program's data folder and per-user folder follow from the place of its bin folder
 * and from the environment. The fixture builds an installed prefix and a build tree in a temporary
 * folder, and tests hand one or the other to the functions. The last test asks about the running
 * executable itself.
 */
#include "platform/instance/program_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using testsupport::ScopedEnv;

// A prefix with bin/ and, when installed, share/trelmo/ beside it; and a build tree's bin/.
class Layouts : public ::testing::Test {
  protected:
    // The build tree gets no share folder beside its bin, and that is what tells the two layouts
    // apart. dir_ is a member, so it exists before this body runs.
    Layouts() {
        std::filesystem::create_directories(installed_bin());
        std::filesystem::create_directories(dir_.path() / "usr" / "share" / "trelmo");
        std::filesystem::create_directories(build_bin());
    }
    std::filesystem::path installed_bin() const { return dir_.path() / "usr" / "bin"; }
    std::filesystem::path build_bin() const { return dir_.path() / "build" / "bin"; }

    testsupport::TempDir dir_;
};

TEST_F(Layouts, OnlyABinFolderBesideShareTrelmoIsInstalled) {
    const std::filesystem::path data = dir_.path() / "usr" / "share" / "trelmo";
    EXPECT_EQ(Installed_Data_Folder(installed_bin()), data);
    // A path that ends in a slash has an empty last part, so comparing that part with "bin" would
    // miss this folder.
    EXPECT_EQ(Installed_Data_Folder(installed_bin().string() + "/"), data);
    EXPECT_EQ(Installed_Data_Folder(build_bin()), std::nullopt);
    // share/trelmo beside a folder not named bin is some other program's folder.
    EXPECT_EQ(Installed_Data_Folder(dir_.path() / "usr"), std::nullopt);
}

TEST_F(Layouts, OnlyAnInstalledProgramHasAPerUserFolder) {
    struct Case {
        const char* what;
        bool installed;
        const char* program;
        // Null is the case without the variable, kept apart from the empty string, which has a row
        // of its own.
        const char* xdg_data_home;
        std::optional<std::string> expected;
    };
    const std::string home = "/home/operator";
    // An absolute XDG_DATA_HOME is used as it stands: "/srv/data" and "dbfeeder" give
    // "/srv/data/dbfeeder". Empty or relative values count as not set and fall back to HOME, so
    // "data" gives "/home/operator/.local/share/trelmo". In a build tree the variable makes no
    // difference.
    const Case cases[] = {
        {"build tree", false, "trelmo", nullptr, std::nullopt},
        {"build tree, XDG set", false, "dbfeeder", "/data", std::nullopt},
        {"installed", true, "trelmo", nullptr, home + "/.local/share/trelmo"},
        {"installed, XDG set", true, "dbfeeder", "/srv/data", "/srv/data/dbfeeder"},
        {"installed, XDG empty", true, "hourview", "", home + "/.local/share/hourview"},
        {"installed, XDG relative", true, "trelmo", "data", home + "/.local/share/trelmo"},
    };
    const ScopedEnv home_env("HOME", home.c_str());
    for (const Case& c : cases) {
        // Lives for one pass of the loop, so a case does not inherit the value of the one before.
        const ScopedEnv xdg("XDG_DATA_HOME", c.xdg_data_home);
        const std::optional<std::filesystem::path> folder =
            User_Program_Folder(c.installed ? installed_bin() : build_bin(), c.program);
        EXPECT_EQ(folder ? std::optional(folder->string()) : std::nullopt, c.expected) << c.what;
    }
}

// The tests run from the build tree: the running executable's own folder, nothing made elsewhere.
TEST_F(Layouts, TheRunningBuildUsesItsOwnFolder) {
    // Names a folder that does not exist yet, so the last check can tell whether anything was made
    // there.
    const ScopedEnv xdg("XDG_DATA_HOME", (dir_.path() / "data").c_str());
    EXPECT_EQ(Default_Program_Folder("trelmo"), Executable_Folder());
    EXPECT_EQ(Shipped_Files_Folder(), Executable_Folder());
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "data"));
}

}  // namespace
}  // namespace platform
