// The program itself: the command line for scripts, run as a separate process.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "tests/hourview/support/profile_fixture.h"
#include "tests/hourview/support/xlsx_reader.h"
#include "tests/support/temp_dir.h"

namespace {

// Gives each test its own folder, where the program runs and leaves its output. Both streams go to
// files that the next Run overwrites, so a test has to read them before it runs the program again.
class HourviewProcessTest : public ::testing::Test {
  protected:
    // Runs hourview from the test folder with the given arguments; the exit status.
    int Run(const std::string& args) {
        // The quotes keep folders with spaces in one piece, while args is left bare so that the
        // shell splits it into separate arguments.
        const std::string command = "cd '" + dir_.path().string() + "' && '" + std::getenv("TRELMO_BIN_DIR") +
                                    "/hourview' " + args + " > out.txt 2> err.txt";
        const int status = std::system(command.c_str());
        // std::system returns a wait status, which has to be unpacked first. -1 stands for a shell
        // that did not exit normally and equals no status a test expects.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    testsupport::TempDir dir_;
};

TEST_F(HourviewProcessTest, ExportsWithPathsRelativeToTheStartingFolder) {
    // prog and data are siblings, so data/M_pr1.txt is found only if it is resolved from the
    // starting folder and not from the one given with --dir.
    std::filesystem::create_directories(dir_.path() / "prog");
    std::filesystem::create_directories(dir_.path() / "data");
    dir_.Write("data/M_pr1.txt", hourview_test::ProfileBytes(
                                     hourview_test::MonthLines(31, "03.24", [](int, int) { return 0.5; })));
    ASSERT_EQ(Run("--dir prog --export xlsx --form 1 data/M_pr1.txt -o report.xlsx"), 0)
        << dir_.Read("err.txt");
    // The program's own template, found beside bin/: the hours start in row 4.
    auto cells = hourview_test::XlsxReader(dir_.File("report.xlsx")).Cells("Отчет");
    EXPECT_EQ(cells["A1"].text, "Почасовой расход электроэнергии. Счетчик M, март 2024");
    // Dates are day numbers: 45292 is 1 January 2024, and 31 days of January plus 29 of February
    // make 45352.
    EXPECT_EQ(cells["A4"].text, "45352");  // 1 March 2024, as a date
    // Each hour adds up two readings of 0.5.
    EXPECT_EQ(cells["C4"].text, "1");
    ASSERT_EQ(Run("--dir=prog --export=ods --form=2 data/M_pr1.txt -o report.ods"), 0)
        << dir_.Read("err.txt");
    // A ZIP file opens with a 30-byte header followed by the name of the first entry, so this
    // shows that mimetype comes first.
    EXPECT_EQ(dir_.Read("report.ods").substr(30, 8), "mimetype");
}

// Status 2 means that the command line or the program folder is unusable, status 1 that the export
// itself failed.
TEST_F(HourviewProcessTest, HelpAndMistakes) {
    EXPECT_EQ(Run("--help"), 0);
    EXPECT_NE(dir_.Read("out.txt").find("--export xlsx|ods --form 1|2 PROFILE_FILE -o OUT"),
              std::string::npos);
    EXPECT_EQ(Run("--export xlsx M_pr1.txt"), 2);
    EXPECT_NE(dir_.Read("err.txt").find("--export needs -o OUT"), std::string::npos);
    EXPECT_EQ(Run("--dir . --export ods missing_pr1.txt -o r.ods"), 1);
    EXPECT_NE(dir_.Read("err.txt").find("missing_pr1.txt is not a file"), std::string::npos)
        << dir_.Read("err.txt");
    // The profile is missing too, but the folder is reported: it is entered before the profile is
    // looked for.
    EXPECT_EQ(Run("--dir no-such-folder --export ods missing_pr1.txt -o r.ods"), 2);
    EXPECT_NE(dir_.Read("err.txt").find("cannot enter the program folder"), std::string::npos);
}

TEST_F(HourviewProcessTest, AFileWithoutProfileLinesIsNoReport) {
    dir_.Write("junk_pr1.txt", "PK\x03\x04\x14\n\x08\x08 not a profile");
    EXPECT_EQ(Run("--dir . --export ods junk_pr1.txt -o r.ods"), 1);
    EXPECT_NE(dir_.Read("err.txt").find("junk_pr1.txt holds no profile lines (1 unreadable line skipped)"),
              std::string::npos)
        << dir_.Read("err.txt");
    EXPECT_FALSE(std::filesystem::exists(dir_.File("r.ods")));
}

// True once the process catches SIGTERM, read from its signal mask in /proc.
bool CatchesSigterm(pid_t pid) {
    // SigCgt is a hexadecimal mask in which signal n has bit n - 1. SIGTERM is 15, so bit 14
    // (0x4000) is tested. The 7 skips "SigCgt:", and stoull passes over the blank after it.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("SigCgt:"))
            return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
    // Also the answer when the status file cannot be opened, as the loop then reads no line.
    return false;
}

TEST_F(HourviewProcessTest, WindowEndsWithStatus0OnSigterm) {
    const std::string binary = std::string(std::getenv("TRELMO_BIN_DIR")) + "/hourview";
    const std::string folder = dir_.path().string();
    // Forked directly instead of through Run, so that pid is the program itself and not a shell
    // around it.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Lets Qt open its window without a display.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        freopen("/dev/null", "w", stderr);
        execl(binary.c_str(), binary.c_str(), "--dir", folder.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit leaves the copied test process without running its
        // exit handlers or flushing its buffers a second time.
        _exit(127);
    }
    // The handlers are in place once the window runs; a slow start only costs time here.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // A SIGTERM sent before the handler is in place would kill the program by default, and the
    // WIFEXITED check below would fail.
    while (!CatchesSigterm(pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(CatchesSigterm(pid));
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
