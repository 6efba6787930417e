// Runs the real `trelmo`: headless, it waits for its start line, ends it with SIGTERM and checks
// the exit status and the files it saved on the way out; with its window, on Qt's offscreen platform.

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/user_files.h"
#include "tests/trelmo/app/polling_test_support.h"
#include "trelmo/model/meter_list_file.h"

namespace trelmo {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kPatience{20'000};

std::vector<std::string> Trelmo(const std::vector<std::string>& args) {
    const char* bin = std::getenv("TRELMO_BIN_DIR");
    std::vector<std::string> all{std::string(bin != nullptr ? bin : TRELMO_BIN_DIR) + "/trelmo"};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

// The first line the program printed; empty when none came within the patience.
std::string First_Line(testsupport::ChildProcess& program) {
    return program.ReadLine(kPatience).value_or("");
}

TEST(TrelmoProcess, EmptyFolderStartsAndEndsCleanlyOnSigterm) {
    testsupport::TempDir dir;
    testsupport::Keep_User_Files_In(dir.path());
    testsupport::ChildProcess trelmo(Trelmo({"--headless", "--dir", dir.path().string()}),
                                     testsupport::Stderr::ToStdout);
    ASSERT_TRUE(trelmo.Started());
    EXPECT_NE(First_Line(trelmo).find("running in"), std::string::npos);
    EXPECT_EQ(trelmo.Terminate(kPatience), 0);
    EXPECT_EQ(dir.Read("SEB_2.cfg"), "0\r\n");
    EXPECT_EQ(dir.Read("SEB_2.gr"), "0\r\n");
    EXPECT_TRUE(std::filesystem::exists(dir.File("SEB_2.val")));
}

TEST(TrelmoProcess, PollingThreadsAreJoinedOnSigint) {
    testsupport::TempDir dir;
    testsupport::Keep_User_Files_In(dir.path());
    Tables list;
    // A converter that refuses the connection and a serial port that does not exist.
    testing::Set_Meters(
        list, {testing::Meter("T", "127.0.0.1", {17}, 1, 9), testing::Meter("S", "/dev/null-port")});
    ASSERT_EQ(Save_Cfg(list, dir.File("SEB_2.cfg")), MeterListSave::Saved);
    testsupport::ChildProcess trelmo(Trelmo({"--headless", "--dir=" + dir.path().string()}),
                                     testsupport::Stderr::ToStdout);
    ASSERT_TRUE(trelmo.Started());
    EXPECT_NE(First_Line(trelmo).find("polling on"), std::string::npos);
    trelmo.Signal(SIGINT);
    EXPECT_EQ(trelmo.Wait(kPatience), 0);
    Tables saved;
    Load_Cfg(saved, dir.File("SEB_2.cfg"));
    EXPECT_EQ(saved.Kol_SET4TM, 2);
}

TEST(TrelmoProcess, WithoutHeadlessTheWindowStartsAndSavesOnItsWayOut) {
    testsupport::TempDir dir;
    testsupport::Keep_User_Files_In(dir.path());
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Pictures of the started window, then the ordinary exit.
    testsupport::ChildProcess window(
        Trelmo({"--dir", dir.path().string(), "--screenshot", dir.File("shots")}),
        testsupport::Stderr::ToStdout);
    ASSERT_TRUE(window.Started());
    EXPECT_EQ(window.Wait(kPatience), 0);
    for (const char* picture : {"main_window.png", "meter_dialog.png", "modem_dialog.png"})
        EXPECT_GT(std::filesystem::file_size(dir.path() / "shots" / picture), 0u) << picture;
    EXPECT_EQ(dir.Read("SEB_2.cfg"), "0\r\n");
    EXPECT_EQ(dir.Read("SEB_2.gsm"), "0\r\n");
}

TEST(TrelmoProcess, AMissingFolderIsReported) {
    testsupport::TempDir dir;
    testsupport::Keep_User_Files_In(dir.path());
    testsupport::ChildProcess missing(Trelmo({"--headless", "--dir", "/nonexistent/trelmo"}),
                                      testsupport::Stderr::ToStdout);
    EXPECT_NE(First_Line(missing).find("does not exist"), std::string::npos);
    EXPECT_EQ(missing.Wait(kPatience), 1);
}

}  // namespace
}  // namespace trelmo
