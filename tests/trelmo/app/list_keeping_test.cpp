// What start-up and the saves of polling control do with list files read short, failed saves and
// hand-off blocks that cannot be written.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/trelmo/app/polling_test_support.h"
#include "trelmo/app/polling_control.h"
#include "trelmo/model/meter_list_file.h"

namespace trelmo {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::Meter;
using testing::Ole;

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa". It checks that a message was logged an exact number of times, where a
// substring match would accept repeats.
int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Replaces line `line` (from 1) of CR LF text.
std::string With_Line(const std::string& text, int line, const std::string& replacement) {
    std::size_t begin = 0;
    for (int i = 1; i < line; ++i)
        begin = text.find("\r\n", begin) + 2;
    return text.substr(0, begin) + replacement + text.substr(text.find("\r\n", begin));
}

std::string Random_Bytes() {
    // With a fixed seed mt19937 yields the same sequence on every run and platform, so these 300
    // bytes are the same each time and the reader's message about them can be checked.
    std::mt19937 random(7);
    std::string bytes;
    for (int i = 0; i < 300; ++i)
        bytes += static_cast<char>(random() % 256);
    return bytes;
}

// The threads run from their start (their channels answer nothing), so exits can join them.
class ListKeepingTest : public ::testing::Test {
  protected:
    ListKeepingTest()
        : control(std::make_unique<PollingControl>(dir.path(), clock, call, grid, channels.Factory())) {
        channels.gate->Release();
    }

    // The bytes of a good list of eight meters with two parameters each (24 lines a meter).
    std::string Eight_Meters() {
        // The list is made by the program's own save, so the cuts are applied to bytes in the real
        // format. The file also stays in the directory, which makes this call the setup for tests
        // that ignore the returned text.
        Tables list;
        std::vector<TSET4TM> meters;
        for (int i = 1; i <= 8; ++i)
            meters.push_back(Meter("M" + std::to_string(i), "COM1", {17, 2}));
        testing::Set_Meters(list, meters);
        EXPECT_EQ(Save_Cfg(list, dir.File("SEB_2.cfg")), MeterListSave::Saved);
        return dir.Read("SEB_2.cfg");
    }
    std::string Log() const { return dir.Read("error_set4.log"); }
    std::vector<std::string> Names_Starting(const std::string& prefix) const {
        // Directory order is unspecified, so callers may index the result only after checking that
        // it holds exactly one name.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().filename().string().starts_with(prefix))
                names.push_back(entry.path().filename().string());
        return names;
    }

    // `control` is declared last because its constructor is handed the members above. They are
    // built before it and destroyed after it, so they outlive its threads.
    testsupport::TempDir dir;
    testing::SteppingClock clock;
    testing::QueuedMainThreadCall call;
    NullGridWriter grid;
    testing::ParkedChannels channels;
    std::unique_ptr<PollingControl> control;
};

struct CutCase {
    const char* what;
    const char* file;
    std::string bytes;
    const char* said;  // part of the message naming the line and why
};

// A list read short is kept byte for byte, copied beside, told with its line, and not saved over at exit.
TEST_F(ListKeepingTest, ListReadShortIsKeptCopiedToldAndNotSavedOver) {
    const std::string good = Eight_Meters();
    const std::vector<CutCase> cases = {
        {"count too large", "SEB_2.cfg", With_Line(good, 1, "99999"), "line "},
        {"bad field in meter 3", "SEB_2.cfg", With_Line(good, 2 + 2 * 24 + 2, "9600x"),
         "line 52 \"9600x\" is not a number"},
        {"random bytes", "SEB_2.cfg", Random_Bytes(), "line 1 "},
        {"empty file", "SEB_2.cfg", "", "the file is empty"},
        {"modem list cut", "SEB_2.gsm", "2\r\nModem1\r\n\\\\.\\COM1\r\n", "ends after line 3"},
        {"group count out of range", "SEB_2.gr", "1001\r\n", "line 1 \"1001\" is out of range"},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The old control goes before its directory is emptied, so nothing of it still uses the
        // files. Each case then starts with an empty log and no copies, which the exact counts
        // below rely on.
        control.reset();
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directory(dir.path());
        // When the modem or group list is the damaged one, a good meter list must stand beside it.
        // The meter list is then read whole, and the value file is still expected at the end.
        if (std::string(c.file) != "SEB_2.cfg")
            Eight_Meters();
        dir.Write(c.file, c.bytes);
        control = std::make_unique<PollingControl>(dir.path(), clock, call, grid, channels.Factory());

        ::testing::internal::CaptureStderr();
        // The capture spans start-up, the timer step and the exit, so the message is found
        // whichever of them prints it.
        control->Start_Up();
        control->Timer_Step(Ole(2024, 3, 15, 14, 2, 0));  // a value save is due
        control->Exit();
        const std::string said = ::testing::internal::GetCapturedStderr();

        // By now both start-up and the exit save have had their chance to overwrite the file.
        EXPECT_EQ(dir.Read(c.file), c.bytes);
        const std::vector<std::string> copies = Names_Starting(std::string(c.file) + ".bad-");
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(dir.Read(copies[0]), c.bytes);
        // One message for the whole run: neither the timer step nor the exit repeats what start-up
        // told.
        EXPECT_EQ(Count(Log(), std::string(c.file) + " was not read whole"), 1);
        EXPECT_THAT(Log(), HasSubstr(c.said));
        EXPECT_THAT(Log(), HasSubstr(copies[0]));
        EXPECT_THAT(said, HasSubstr(c.said));
        ASSERT_EQ(control->List_Warnings().size(), 1u);
        EXPECT_THAT(control->List_Warnings()[0], HasSubstr(copies[0]));
        // The values follow the meter list: not written for a list read short.
        EXPECT_EQ(std::filesystem::exists(dir.File("SEB_2.val")), std::string(c.file) != "SEB_2.cfg");
    }
}

// Only the meter list exists beforehand. A modem or group list that is simply absent is not a list
// read short: nothing is logged, and by the end the files exist.
TEST_F(ListKeepingTest, ListsReadWholeAreSavedAsBeforeAndNothingIsTold) {
    Eight_Meters();
    control->Start_Up();
    control->Exit();
    EXPECT_TRUE(Names_Starting("SEB_2.cfg.bad-").empty());
    EXPECT_TRUE(control->List_Warnings().empty());
    EXPECT_EQ(Log(), "");
    for (const char* name : {"SEB_2.gsm", "SEB_2.gr", "SEB_2.val"})
        EXPECT_TRUE(std::filesystem::exists(dir.File(name))) << name;
}

TEST_F(ListKeepingTest, OperatorsOwnSaveEndsTheHold) {
    const std::string cut = With_Line(Eight_Meters(), 2 + 2 * 24 + 2, "x");
    dir.Write("SEB_2.cfg", cut);
    control->Start_Up();
    // The meter with the bad line still counts, giving 3 of the 8 in the file. Saving this table
    // unasked would lose the other five, which is why the list is held.
    ASSERT_EQ(control->tables.Kol_SET4TM, 3);
    EXPECT_TRUE(control->Held(ProgramFile::MeterList));
    // A refused save reports false and leaves the cut file as it was.
    EXPECT_FALSE(control->Save(ProgramFile::MeterList));
    EXPECT_EQ(dir.Read("SEB_2.cfg"), cut);

    // Saved elsewhere: the program's own file is still held.
    ASSERT_TRUE(control->Save_List_As(ProgramFile::MeterList, dir.File("copy.cfg")));
    EXPECT_TRUE(control->Held(ProgramFile::MeterList));
    // Only a save to the program's own path lifts the hold. It lifts the hold on the values as
    // well, since they follow the meter list.
    ASSERT_TRUE(control->Save_List_As(ProgramFile::MeterList, dir.File("SEB_2.cfg")));
    EXPECT_FALSE(control->Held(ProgramFile::MeterList));
    EXPECT_FALSE(control->Held(ProgramFile::Values));
    EXPECT_NE(dir.Read("SEB_2.cfg"), cut);
}

// A failed save is logged once with its reason; writing again is said once; a new failure (here the
// exit save) is logged again.
TEST_F(ListKeepingTest, FailedSaveIsLoggedOncePerChangeOfState) {
    Eight_Meters();
    // A directory under the value file's name makes writing fail with EISDIR whatever the user's
    // rights are, so the failure also occurs when the tests run as root.
    std::filesystem::create_directory(dir.File("SEB_2.val"));
    control->Start_Up();
    ::testing::internal::CaptureStderr();
    // Saves fall due at 14:02:00 and 14:04:00, and the step at 14:02:00.500 lies within the same
    // second as the first. However many of these steps try to write, only the first failure may be
    // logged.
    control->Timer_Step(Ole(2024, 3, 15, 14, 2, 0));
    control->Timer_Step(Ole(2024, 3, 15, 14, 2, 0, 500));
    control->Timer_Step(Ole(2024, 3, 15, 14, 4, 0));
    EXPECT_EQ(Count(Log(), "cannot write SEB_2.val: Is a directory (EISDIR)"), 1);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("cannot write SEB_2.val"));

    std::filesystem::remove(dir.File("SEB_2.val"));
    // The save at 14:06 succeeds and announces the recovery; the one at 14:08 succeeds too but
    // must stay silent, as the state has not changed.
    control->Timer_Step(Ole(2024, 3, 15, 14, 6, 0));
    control->Timer_Step(Ole(2024, 3, 15, 14, 8, 0));
    EXPECT_EQ(Count(Log(), "SEB_2.val: writing works again"), 1);

    // The saved file has to go before a directory can take its name. The count of 2 below is the
    // first failure plus this one, logged anew because a working save lay between them.
    std::filesystem::remove(dir.File("SEB_2.val"));
    std::filesystem::create_directory(dir.File("SEB_2.val"));
    control->Exit();
    EXPECT_EQ(Count(Log(), "cannot write SEB_2.val"), 2);
}

// A block that cannot reach the working file waits and is written at the next minute.
TEST_F(ListKeepingTest, HandoffBlockIsKeptAcrossAFailedOpenAndWrittenAtTheNextMinute) {
    Eight_Meters();
    control->Start_Up();
    control->settings.Arch_To_bd_SQL = true;
    control->settings.Interval_arch = 10;
    control->Start_Opros();
    std::filesystem::create_directories(dir.path() / "SQL" / "TI.TI$");
    // The wall time stays at 14:01:30 for every step, so no value save falls due and only the
    // stepping clock moves the hand-off along.
    const double now = Ole(2024, 3, 15, 14, 1, 30);

    // Ten minutes match Interval_arch, so the first block falls due and meets the directory
    // standing in place of TI.TI$.
    clock.Sleep(std::chrono::minutes(10));
    control->Timer_Step(now);
    EXPECT_EQ(Count(Log(), "cannot write SQL/TI.TI$"), 1);
    EXPECT_THAT(Log(), HasSubstr("kept and tried again every minute"));
    std::filesystem::remove(dir.path() / "SQL" / "TI.TI$");

    // Half a minute after the failure is too early for another try, although the obstacle is gone.
    // The next 30 seconds complete the minute.
    clock.Sleep(std::chrono::seconds(30));
    control->Timer_Step(now);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "SQL" / "TI.TI2"));
    clock.Sleep(std::chrono::seconds(30));
    control->Timer_Step(now);
    // The block may be under either name, so both are read together. One match for each meter
    // shows that the block was neither lost nor written twice.
    const std::string handed = dir.Read("SQL/TI.TI2") + dir.Read("SQL/TI.TI$");
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(Count(handed, "TI1min_M" + std::to_string(i) + "\r\n"), 1) << i;
    EXPECT_EQ(Count(Log(), "SQL/TI.TI$: writing works again"), 1);
}

TEST_F(ListKeepingTest, DataFilesAreCreated0644UnderUmaskZero) {
    Eight_Meters();
    control->Start_Up();
    // With a zero umask a file gets exactly the mode its creator asked for, so 0644 must come from
    // the program itself. The mask belongs to the whole process and is restored before anything is
    // asserted.
    const mode_t old_mask = ::umask(0);
    control->Exit();
    ::umask(old_mask);
    for (const char* name : {"SEB_2.val", "SEB_2.gsm", "SEB_2.gr"}) {
        struct stat file {};
        ASSERT_EQ(::stat(dir.File(name).c_str(), &file), 0) << name;
        // The mask 07777 drops the file type but keeps the setuid, setgid and sticky bits, so
        // those must be clear as well.
        EXPECT_EQ(file.st_mode & 07777, 0644u) << name;
    }
}

TEST_F(ListKeepingTest, StartUpRemovesTemporaryFilesOfEndedSaves) {
    // The name carries this process's own id, and start-up is expected to remove the file and log
    // its name.
    const std::string left = "SEB_2.cfg.tmp." + std::to_string(::getpid()) + ".4";
    dir.Write(left, "half a list");
    control->Start_Up();
    EXPECT_FALSE(std::filesystem::exists(dir.File(left)));
    EXPECT_THAT(Log(), HasSubstr(left));
}

}  // namespace
}  // namespace trelmo
