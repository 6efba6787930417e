#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>

#include "platform/datetime/ole_date.h"
#include "platform/files/no_replace_rename.h"
#include "tests/support/temp_dir.h"
#include "tests/trelmo/web/meter_tables.h"
#include "trelmo/handoff/handoff_files.h"
#include "trelmo/handoff/handoff_queue.h"

namespace trelmo {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using testsupport::Make_Tables;
using testsupport::Set_Value;

// A fixed time of day, so that expected blocks can be written out as text.
double Stamp(int minute = 7) {
    return *platform::EncodeDateTime({2025, 3, 5, 14, minute, 0, 0});
}

// The bytes of a block of a meter with one parameter "Psum".
std::string Psum_Block(const std::string& name_cp1251, const std::string& value, int minute = 7) {
    // The text "14:0" leaves room for one digit, so minute must be 0 to 9. The count is 2: Psum
    // and the status entry.
    return "TI1min_" + name_cp1251 + "\r\n2\r\n05.03.2025 14:0" + std::to_string(minute) + ":00\r\nPsum\r\n" +
           value + "\r\n0\r\nerror\r\n0\r\n0\r\n";
}

class HandoffPassTest : public ::testing::Test {
  protected:
    HandoffPassTest()
        : tables(Make_Tables({{"M1", {1}}, {"Счетчик2", {1}}})), catalogue(testsupport::Make_Catalogue()) {
        Set_Value(tables, 1, 1, 1.5);
        Set_Value(tables, 2, 1, 2.5);
    }
    // The failures of a pass.
    std::vector<std::string> Pass(int minute = 7) {
        HandoffWrite result = queue.Timer_arch_ToDB(tables, catalogue, Stamp(minute));
        std::vector<std::string> failures = std::move(result.publish_failures);
        if (result.append_failure)
            failures.push_back(*result.append_failure);
        return failures;
    }
    std::string Sql(const std::string& name) const {
        return dir.Read(std::string(kHandoffFolder) + "/" + name);
    }
    bool Exists(const std::string& name) const {
        return std::filesystem::exists(dir.path() / kHandoffFolder / name);
    }

    testsupport::TempDir dir;
    HandoffQueue queue{dir.path()};
    Tables tables;
    Catalogue catalogue;
    // "Счетчик2" in Windows-1251.
    const std::string kMeter2 =
        "\xD1\xF7\xE5\xF2\xF7\xE8\xEA"
        "2";
};

// The block of M1 is published at once because the name is free. The block of the second meter
// then finds the name taken and stays in a new working file.
TEST_F(HandoffPassTest, PublishesAfterTheFirstBlockAndStartsANewWorkingFile) {
    EXPECT_THAT(Pass(), IsEmpty());
    EXPECT_EQ(Sql(kPublishedFile), Psum_Block("M1", "1.50"));
    EXPECT_EQ(Sql(kWorkingFile), Psum_Block(kMeter2, "2.50"));
}

TEST_F(HandoffPassTest, WorkingFileGathersPassesWhileAPublishedFileWaits) {
    std::filesystem::create_directory(dir.path() / kHandoffFolder);
    dir.Write(std::string(kHandoffFolder) + "/" + kPublishedFile, "old");
    Pass(7);
    Pass(8);
    EXPECT_EQ(Sql(kPublishedFile), "old");
    EXPECT_EQ(Sql(kWorkingFile), Psum_Block("M1", "1.50", 7) + Psum_Block(kMeter2, "2.50", 7) +
                                     Psum_Block("M1", "1.50", 8) + Psum_Block(kMeter2, "2.50", 8));
    // The loader takes the old file: the first publish attempt of the next pass hands over all of it.
    std::filesystem::remove(dir.path() / kHandoffFolder / kPublishedFile);
    // The block of M1 is appended before the rename, so the published file holds five blocks: four
    // from the waiting passes and this one. Only the second meter's block is left for the new
    // working file.
    Pass(9);
    EXPECT_EQ(Sql(kPublishedFile), Psum_Block("M1", "1.50", 7) + Psum_Block(kMeter2, "2.50", 7) +
                                       Psum_Block("M1", "1.50", 8) + Psum_Block(kMeter2, "2.50", 8) +
                                       Psum_Block("M1", "1.50", 9));
    EXPECT_EQ(Sql(kWorkingFile), Psum_Block(kMeter2, "2.50", 9));
}

TEST_F(HandoffPassTest, MeterWithoutNameIsSkipped) {
    // Meters are numbered from 1, so this is M1. The second meter's block becomes the first one
    // written and is published alone.
    tables.Meters[1].Name.clear();
    Pass();
    EXPECT_EQ(Sql(kPublishedFile), Psum_Block(kMeter2, "2.50"));
    EXPECT_FALSE(Exists(kWorkingFile));
}

TEST_F(HandoffPassTest, NoMetersWriteNothing) {
    tables = Make_Tables({});
    EXPECT_THAT(Pass(), IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / kHandoffFolder));
}

TEST_F(HandoffPassTest, FolderThatCannotBeMadeEndsThePassAndIsReported) {
    dir.Write(kHandoffFolder, "a file where the folder should be");
    const std::vector<std::string> failures = Pass();
    ASSERT_THAT(failures, SizeIs(1));
    EXPECT_THAT(failures[0], HasSubstr("SQL"));
    EXPECT_EQ(queue.Waiting(), 2u);
}

TEST_F(HandoffPassTest, FailedWriteEndsThePassAndIsReported) {
    std::filesystem::create_directory(dir.path() / kHandoffFolder);
    std::filesystem::create_directory(dir.path() / kHandoffFolder / kPublishedFile);  // never publishes
    std::filesystem::create_symlink("/dev/full", dir.path() / kHandoffFolder / kWorkingFile);
    const std::vector<std::string> failures = Pass();
    ASSERT_THAT(failures, SizeIs(1));
    EXPECT_THAT(failures[0], HasSubstr("cannot write"));
    EXPECT_THAT(failures[0], HasSubstr("ENOSPC"));
}

// A working file that cannot be opened loses nothing: the blocks wait, in order, and go first at the
// next write, ahead of a later pass's blocks.
TEST_F(HandoffPassTest, BlocksKeptAcrossAFailedOpenAreWrittenFirstLater) {
    std::filesystem::create_directories(dir.path() / kHandoffFolder / kWorkingFile);  // cannot be opened
    std::filesystem::create_directory(dir.path() / kHandoffFolder / kPublishedFile);  // never publishes
    const std::vector<std::string> failures = Pass(7);
    ASSERT_THAT(failures, SizeIs(1));
    EXPECT_THAT(failures[0], HasSubstr("EISDIR"));
    EXPECT_EQ(queue.Waiting(), 2u);

    std::filesystem::remove(dir.path() / kHandoffFolder / kWorkingFile);
    const HandoffWrite retry = queue.Write();
    EXPECT_FALSE(retry.append_failure);
    EXPECT_EQ(retry.written, 2u);
    EXPECT_EQ(queue.Waiting(), 0u);
    Pass(8);
    EXPECT_EQ(Sql(kWorkingFile), Psum_Block("M1", "1.50", 7) + Psum_Block(kMeter2, "2.50", 7) +
                                     Psum_Block("M1", "1.50", 8) + Psum_Block(kMeter2, "2.50", 8));
}

// Whatever the umask, the working file and its folder are not writable by others.
TEST_F(HandoffPassTest, WorkingFileAndFolderAreCreatedWithFixedModes) {
    const mode_t old_mask = ::umask(0);
    const HandoffWrite result = queue.Timer_arch_ToDB(tables, catalogue, Stamp());
    ::umask(old_mask);
    ASSERT_FALSE(result.append_failure);
    struct stat file {};
    struct stat folder {};
    ASSERT_EQ(::stat((dir.path() / kHandoffFolder / kWorkingFile).c_str(), &file), 0);
    ASSERT_EQ(::stat((dir.path() / kHandoffFolder).c_str(), &folder), 0);
    EXPECT_EQ(file.st_mode & 07777, 0644u);
    EXPECT_EQ(folder.st_mode & 07777, 0755u);
}

// A write cut short (here by the file size limit) leaves the file as it was before the block.
TEST_F(HandoffPassTest, PartialBlockIsTakenBackOut) {
    std::filesystem::create_directory(dir.path() / kHandoffFolder);
    std::filesystem::create_directory(dir.path() / kHandoffFolder / kPublishedFile);
    const std::string before = Psum_Block("M0", "0.00");
    dir.Write(std::string(kHandoffFolder) + "/" + kWorkingFile, before);

    struct sigaction ignore {};
    struct sigaction previous {};
    // By default SIGXFSZ ends the process. When it is ignored, a write beyond the limit fails with
    // an error that the pass can handle.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
    rlimit old_limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    rlimit limit = old_limit;
    // Leaves room for 10 bytes of the next block, so its write starts and is then cut short. Only
    // the soft limit is lowered, because it can be raised again without privileges.
    limit.rlim_cur = before.size() + 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    // The limit and the signal action apply to the whole process, so both are put back right after
    // the pass, before an ASSERT on its result can leave the test.
    const std::vector<std::string> failures = Pass();
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    ::sigaction(SIGXFSZ, &previous, nullptr);

    ASSERT_THAT(failures, SizeIs(1));
    EXPECT_EQ(Sql(kWorkingFile), before);
}

// The loader reads and deletes every published file while passes run: every block arrives once,
// whole and in writing order.
TEST_F(HandoffPassTest, LoaderRunningAlongsideGetsEveryBlockOnceInOrder) {
    constexpr int kPasses = 200;
    const std::filesystem::path published = dir.path() / kHandoffFolder / kPublishedFile;
    std::atomic<bool> writing{true};
    std::string loaded;
    std::thread loader([&] {
        for (;;) {
            // The flag must be read before looking for the file. If it is already false, nothing
            // more can be published, so a missing file means the end. Read afterwards, it could
            // hide a file published between the two steps.
            const bool last_look = !writing;
            if (std::filesystem::exists(published)) {
                // Reading and then removing loses nothing only because a rename never replaces an
                // existing published file: the file removed is the one just read.
                loaded += Sql(kPublishedFile);
                std::filesystem::remove(published);
            } else if (last_look) {
                break;
            }
        }
    });
    std::string expected;
    for (int i = 0; i < kPasses; ++i) {
        Set_Value(tables, 1, 1, i);
        Set_Value(tables, 2, 1, -i);
        // EXPECT and not ASSERT: returning here would destroy a thread that has not been joined,
        // which ends the process.
        EXPECT_THAT(Pass(), IsEmpty());
        // Each pass writes different values, so a lost, repeated or swapped block changes the
        // text. In pass 0 the second value is integer 0 and has no minus sign.
        expected += Psum_Block("M1", std::to_string(i) + ".00") +
                    Psum_Block(kMeter2, (i == 0 ? "" : "-") + std::to_string(i) + ".00");
    }
    writing = false;
    loader.join();
    // Blocks that were never published are still in the working file, and they are the newest
    // ones, so they come last.
    EXPECT_EQ(loaded + Sql(kWorkingFile), expected);
}

struct RenameCase {
    platform::RenameMethod method;
    const char* name;
};

// GoogleTest finds this by its name and prints the method's name in failure messages instead of
// raw bytes.
void PrintTo(const RenameCase& c, std::ostream* out) {
    *out << c.name;
}

class NoReplaceRenameTest : public ::testing::TestWithParam<RenameCase> {
  protected:
    testsupport::TempDir dir;
};

TEST_P(NoReplaceRenameTest, RenamesOntoAFreeName) {
    dir.Write("from", "new");
    EXPECT_EQ(platform::Rename_No_Replace(dir.File("from"), dir.File("to"), GetParam().method), 0);
    EXPECT_EQ(dir.Read("to"), "new");
    EXPECT_FALSE(std::filesystem::exists(dir.File("from")));
}

TEST_P(NoReplaceRenameTest, NeverReplacesAnExistingFile) {
    dir.Write("from", "new");
    dir.Write("to", "published meanwhile");
    EXPECT_EQ(platform::Rename_No_Replace(dir.File("from"), dir.File("to"), GetParam().method), EEXIST);
    EXPECT_EQ(dir.Read("to"), "published meanwhile");
    EXPECT_EQ(dir.Read("from"), "new");
}

TEST_P(NoReplaceRenameTest, MissingSourceIsReported) {
    EXPECT_EQ(platform::Rename_No_Replace(dir.File("from"), dir.File("to"), GetParam().method), ENOENT);
    EXPECT_FALSE(std::filesystem::exists(dir.File("to")));
}

INSTANTIATE_TEST_SUITE_P(Methods, NoReplaceRenameTest,
                         ::testing::Values(RenameCase{platform::RenameMethod::no_replace, "no_replace"},
                                           RenameCase{platform::RenameMethod::link, "link"},
                                           RenameCase{platform::RenameMethod::test_then_rename, "test_then_rename"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trelmo
