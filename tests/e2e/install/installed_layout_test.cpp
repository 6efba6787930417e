// The programs copied into an installed layout, <prefix>/bin beside <prefix>/share/trelmo, and
// started without --dir: each makes its folder under $XDG_DATA_HOME and works there.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/user_files.h"
#include "tests/support/wait_until.h"

namespace {

// The limit for a program to reach the expected state or to end. Failure messages read the output
// with a limit of zero instead, so that they add no further wait.
constexpr std::chrono::milliseconds kPatience{10000};

// Builds the layout in a temporary folder, with usr/bin and usr/share/trelmo on one side and the
// user's data folder beside them, so tests can compare what was shipped with what a program made.
class InstalledLayout : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* bin = std::getenv("TRELMO_BIN_DIR");
        // Has to come before the assignment: a std::string must not be made from a null pointer,
        // and the assertion leaves SetUp.
        ASSERT_NE(bin, nullptr) << "run through ctest, which sets TRELMO_BIN_DIR";
        bin_ = bin;
        testsupport::Keep_User_Files_In(dir_.path());
        std::filesystem::create_directories(dir_.path() / "usr" / "bin");
        std::filesystem::create_directories(dir_.path() / "usr" / "share" / "trelmo");
    }

    // The program's path in the installed layout.
    std::string Install(const std::string& program) const {
        const std::filesystem::path installed = dir_.path() / "usr" / "bin" / program;
        // copy_file throws when the target is already there, so a test installs each program once
        // and reuses the returned path for further starts.
        std::filesystem::copy_file(bin_ + "/" + program, installed);
        return installed.string();
    }
    std::filesystem::path Data() const { return dir_.path() / "data"; }

    testsupport::TempDir dir_;
    std::string bin_;
    // Declared after dir_ because its value is built from that folder's path. It is in place
    // before a test body starts a program, so the child inherits it.
    const testsupport::ScopedEnv xdg_{"XDG_DATA_HOME", (dir_.path() / "data").c_str()};
};

// Asks the system for the process's current folder through /proc. An error gives an empty path
// instead of an exception, so a wait on it just goes on.
std::filesystem::path Working_Folder(const testsupport::ChildProcess& process) {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/" + std::to_string(process.Pid()) + "/cwd", error);
}

TEST_F(InstalledLayout, TheServicesRunInTheirPerUserFolder) {
    for (const std::string program : {"trelmo", "dbfeeder"}) {
        testsupport::ChildProcess run({Install(program), "--headless"}, testsupport::Stderr::ToStdout);
        ASSERT_TRUE(run.Started()) << program;
        const std::filesystem::path folder = Data() / program;
        // No folder is passed on the command line, so the one the process works in is its own
        // choice.
        EXPECT_TRUE(testsupport::WaitUntil([&] { return Working_Folder(run) == folder; }, kPatience))
            << program << " works in " << Working_Folder(run) << ": "
            << run.ReadAll(std::chrono::milliseconds(0));
        EXPECT_EQ(run.Terminate(kPatience), 0) << program;
    }
}

// The user's trelmo gets the shipped web site once; a site of its own is never replaced.
TEST_F(InstalledLayout, TheServersFolderGetsTheShippedSiteOnce) {
    const std::filesystem::path shipped = dir_.path() / "usr" / "share" / "trelmo" / "web" / "index.html";
    std::filesystem::create_directories(shipped.parent_path());
    std::ofstream(shipped, std::ios::binary) << "shipped";
    const std::filesystem::path page = Data() / "trelmo" / "web" / "index.html";
    // Opens the page anew at each call; a missing page reads as an empty string and fails the
    // comparison.
    const auto read = [&] {
        std::ifstream in(page, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string trelmo = Install("trelmo");
    // The first start finds no page and must bring "shipped". The loop then overwrites it with
    // "own", which the second start must leave alone.
    for (const std::string expected : {"shipped", "own"}) {
        testsupport::ChildProcess run({trelmo, "--headless"}, testsupport::Stderr::ToStdout);
        ASSERT_TRUE(
            testsupport::WaitUntil([&] { return Working_Folder(run) == Data() / "trelmo"; }, kPatience))
            << run.ReadAll(std::chrono::milliseconds(0));
        EXPECT_EQ(run.Terminate(kPatience), 0);
        // Compared after the program has ended, so it can no longer change the page.
        EXPECT_EQ(read(), expected);
        std::ofstream(page, std::ios::binary) << "own";
    }
}

// The user's dbfeeder starts with settings that read the hand-off files of the user's trelmo.
TEST_F(InstalledLayout, TheLoaderReadsTheUsersTrelmoFolder) {
    // Trelmo itself does not run here: the test lays the file where trelmo would, and no settings
    // are written for the loader, so it has to find the folder by its defaults.
    const std::filesystem::path handoff = Data() / "trelmo" / "SQL" / "TI.TI2";
    std::filesystem::create_directories(handoff.parent_path());
    std::ofstream(handoff, std::ios::binary)
        << "TI1min_M1\r\n1\r\n05.03.2025 14:07:00\r\nPsum\r\n230.45\r\n0\r\n";
    testsupport::ChildProcess run({Install("dbfeeder"), "--headless"}, testsupport::Stderr::ToStdout);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !std::filesystem::exists(handoff); }, kPatience))
        << run.ReadAll(std::chrono::milliseconds(0));
    EXPECT_EQ(run.Terminate(kPatience), 0);
    // The file would also vanish from the input folder if it were set aside as bad; this tells the
    // two outcomes apart.
    EXPECT_FALSE(std::filesystem::exists(handoff.parent_path() / "bad" / "TI.TI2"));
    EXPECT_TRUE(std::filesystem::exists(Data() / "dbfeeder" / "dbfeeder.sqlite"));
}

TEST_F(InstalledLayout, TheLoadersOwnSettingsAreKept) {
    const std::filesystem::path settings = Data() / "dbfeeder" / "cnf.ini";
    std::filesystem::create_directories(settings.parent_path());
    const std::string own = "[Location]\r\nDirInput=/srv/handoff/\r\n";
    std::ofstream(settings, std::ios::binary) << own;
    testsupport::ChildProcess run({Install("dbfeeder"), "--headless"}, testsupport::Stderr::ToStdout);
    // The lock file shows that the loader is at work in this folder, so the settings are compared
    // after a real start.
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return std::filesystem::exists(settings.parent_path() / "dbfeeder.lock"); }, kPatience));
    EXPECT_EQ(run.Terminate(kPatience), 0);
    std::ifstream in(settings, std::ios::binary);
    // Both streams are binary, so the comparison covers each byte, line ends included.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), own);
}

TEST_F(InstalledLayout, TheViewerMakesItsFolderToo) {
    // The file to export does not exist, which is no matter here: the test is about the folder
    // made on the way, not about a result.
    testsupport::ChildProcess run(
        {Install("hourview"), "--export", "xlsx", "--form", "1", "missing_pr1.txt", "-o", "out.xlsx"},
        testsupport::Stderr::ToStdout);
    const std::string output = run.ReadAll(kPatience);
    EXPECT_TRUE(run.Wait(kPatience));
    EXPECT_TRUE(std::filesystem::is_directory(Data() / "hourview")) << output;
    // The output must not mention the program folder; the whole text is shown if it does.
    EXPECT_EQ(output.find("program folder"), std::string::npos) << output;
}

}  // namespace
