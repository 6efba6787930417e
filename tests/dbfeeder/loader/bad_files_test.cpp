// Files that do not read are set aside in "bad/" and hold back no other file; a file's progress
// lets a load resume after its last committed block.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "dbfeeder/core/cycle.h"
#include "platform/textfile/text_file.h"
#include "tests/dbfeeder/loader/loader_fixture.h"

namespace dbfeeder::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class BadFiles : public LoaderTest {
  protected:
    // A folder that does not exist counts as empty, since directory_iterator would throw on it.
    // The names are sorted because a directory is listed in no fixed order.
    std::vector<std::string> Bad() const {
        std::vector<std::string> names;
        if (!std::filesystem::is_directory(dir_.path() / "SQL" / "bad"))
            return names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path() / "SQL" / "bad"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The marker line keeps a missing file apart from an empty one, which is what the empty
    // journal case expects to find.
    std::vector<std::string> Bad_Lines(const std::string& name) const {
        return platform::ReadTextLines((dir_.path() / "SQL" / "bad" / name).string())
            .value_or(std::vector<std::string>{"(missing)"});
    }
    int Count_Logged(const std::string& part) const {
        return static_cast<int>(std::count_if(messages_.begin(), messages_.end(), [&](const std::string& m) {
            return m.find(part) != std::string::npos;
        }));
    }
};

struct BadCase {
    const char* what;
    const char* name;
    std::vector<std::string> lines;
    int rows_of_m9;                 // rows the file's whole blocks leave in TI1min_M9
    std::vector<std::string> kept;  // the lines set aside in bad/<name>
};

TEST_P(BadFiles, UnreadableFileIsSetAsideOnceAndTheOthersLoad) {
    const std::vector<std::string> m9 = Block("M9", "05.03.2025 14:00:00", {{"Psum", "9.00"}});
    const std::vector<std::string> m9b = Block("M9", "05.03.2025 14:01:00", {{"Psum", "9.50"}});
    // Announces two values but ends after the name of the second, so the block cannot be
    // completed.
    const std::vector<std::string> cut = {"TI1min_M9", "2",   "05.03.2025 14:02:00", "Psum", "1.00",
                                          "0",         "Qsum"};
    const std::vector<std::string> minus = {"TI1min_M9", "-5", "05.03.2025 14:03:00", "Psum", "1.00", "0"};
    const std::vector<std::string> word = {"TI1min_M9", "x", "05.03.2025 14:03:00", "Psum", "1.00", "0"};
    // Whole blocks before the damage are loaded and do not go to bad/; from the damaged block on,
    // the rest of the file is set aside. For m9, minus, m9b that means one row in TI1min_M9 and
    // the lines of minus and m9b kept, although m9b is whole.
    const BadCase cases[] = {
        {"empty journal file", "e.Rg", {}, 0, {}},
        {"journal count below zero", "m.Rg", {"jrn", "-1"}, 0, {"jrn", "-1"}},
        {"two-line single-block file", "t.ti", {"TI1min_M9", "1"}, 0, {"TI1min_M9", "1"}},
        {"single-block count below zero", "n.ti", minus, 0, minus},
        {"two-line hand-off file", "t.TI2", {"TI1min_M9", "1"}, 0, {"TI1min_M9", "1"}},
        {"hand-off file cut inside its second block", "c.TI2", Join({m9, cut}), 1, cut},
        {"hand-off file cut five lines into its second block",
         "f.TI2",
         Join({m9, {"TI1min_M9", "1", "05.03.2025 14:02:00", "Psum", "1.00"}}),
         1,
         {"TI1min_M9", "1", "05.03.2025 14:02:00", "Psum", "1.00"}},
        {"count below zero in the first block", "n.TI2", Join({minus, m9}), 0, Join({minus, m9})},
        {"count below zero in the second block", "s.TI2", Join({m9, minus, m9b}), 1, Join({minus, m9b})},
        // Block 3 is whole, but after a count that is no number nothing tells where it starts.
        {"count that is no number in the second block", "w.TI2", Join({m9, word, m9b}), 1, Join({word, m9b})},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with an empty folder, no tables for M1 and M9, and no messages. The
        // table jrn is left alone so that its rows add up over the cases.
        std::filesystem::remove_all(dir_.path() / "SQL");
        std::filesystem::create_directory(dir_.path() / "SQL");
        // The result is ignored because the table need not exist, as in the first case.
        db_->Exec("DROP TABLE TI1min_M9");
        db_->Exec("DROP TABLE TI1min_M1");
        messages_.clear();
        Put(c.name, c.lines);
        // A good file of each of the three kinds lies beside the bad one, and all three must load
        // whichever kind is damaged.
        Put("good.TI2", Join({Block("M1", "05.03.2025 14:07:00", {{"Psum", "1.00"}}),
                              Block("M1", "05.03.2025 14:08:00", {{"Psum", "2.00"}})}));
        Put("good.ti", Block("M1", "05.03.2025 14:09:00", {{"Psum", "3.00"}}));
        Put("good.Rg", {"jrn", "1", "nomzap", "1", "i"});
        Cycle cycle(*context_, *scans_, fresh_->ConnectionString());
        cycle.Run();
        // The second run shows that a file set aside is not taken up again: its message must still
        // be logged just once, and the good rows must not double.
        cycle.Run();
        EXPECT_THAT(Folder(), ElementsAre("bad"));
        EXPECT_THAT(Bad(), ElementsAre(c.name));
        EXPECT_THAT(Bad_Lines(c.name), ::testing::ElementsAreArray(c.kept));
        EXPECT_THAT(Decimals("SELECT Psum FROM TI1min_M1 ORDER BY DTa"), ElementsAre("1.00", "2.00", "3.00"));
        // Without a whole block the table may not have been created, and the query itself would
        // fail.
        if (c.rows_of_m9 > 0) {
            EXPECT_THAT(Decimals("SELECT Psum FROM TI1min_M9"), ElementsAre("9.00"));
        }
        EXPECT_EQ(Count_Logged("Файл " + (dir_.path() / "SQL" / c.name).string() + " не прочитан"), 1);
        EXPECT_EQ(Count_Logged("Ошибка выполнении главной процедуры записи"), 0);
    }
    // good.Rg adds one row per case, and two runs of the cycle must not add it twice: ten cases,
    // ten rows.
    EXPECT_THAT(Column("SELECT COUNT(*) FROM jrn"), ElementsAre(std::to_string(std::size(cases))));
}

TEST_P(BadFiles, RetryFileThatCannotSucceedIsSetAside) {
    settings_.skobochka1 = "\"";
    settings_.skobochka2 = "\"";
    // The name contains the quote mark set above, so it is refused on every attempt, however often
    // the block is tried.
    const std::vector<std::string> hostile = Block("M\"x", "05.03.2025 14:07:00", {{"Psum", "3.00"}});
    Put("TI.TI2", Join({Block("M1", "05.03.2025 14:07:00", {{"Psum", "1.00"}}), hostile}));
    scans_->ScanHandoff();  // the refused block goes to a retry file
    ASSERT_EQ(Folder().size(), 1u);
    const std::string retry = Folder()[0];
    scans_->ScanHandoff();  // and from there into bad/
    scans_->ScanHandoff();
    EXPECT_THAT(Folder(), ElementsAre("bad"));
    EXPECT_THAT(Bad(), ElementsAre(retry));
    EXPECT_THAT(Bad_Lines(retry), ::testing::ElementsAreArray(hostile));
    // One refusal from the first scan and one from the retry. The third scan adds none, because
    // the file is already in bad/ by then.
    EXPECT_EQ(Count_Logged("Недопустимое имя TI1min_M\"x"), 2);
    EXPECT_EQ(Count_Logged("не записываются и повторно, перенесены в "), 1);
}

TEST_P(BadFiles, BackedUpRetryFileWaitsForTheServer) {
    Put("a.TI2", Block("M1", "05.03.2025 14:00:00", {{"Psum", "1.00"}}));
    scans_->ScanHandoff();
    // From here on writes fail for want of a connection, not because of the data, and that
    // difference decides whether a retry file is kept or set aside.
    db_->Close();
    Put("TI.TI2", Block("M1", "05.03.2025 14:07:00", {{"Psum", "2.00"}}));
    scans_->ScanHandoff();
    scans_->ScanHandoff();  // the retry file fails for want of a connection: it waits, not set aside
    EXPECT_THAT(Bad(), IsEmpty());
    ASSERT_TRUE(db_->Open(fresh_->ConnectionString()));
    scans_->ScanHandoff();
    EXPECT_THAT(Folder(), ElementsAre());
    // Each value appears once: the waiting block was loaded after the reconnection, and the first
    // file was not loaded a second time.
    EXPECT_THAT(Decimals("SELECT Psum FROM TI1min_M1 ORDER BY DTa"), ElementsAre("1.00", "2.00"));
}

// A row of dbfeeder_progress for the file as a killed loader left it.
TEST_P(BadFiles, LoadResumesAfterTheBlocksItsProgressCounts) {
    constexpr int kBlocks = 1500;
    std::vector<std::string> lines;
    for (int i = 0; i < kBlocks; ++i) {
        char time[32];
        // Gives every block its own second, from 00:00:00 to 00:24:59 for block 1499, while Psum
        // holds the block's number. The smallest Psum in the table therefore tells where loading
        // began.
        std::snprintf(time, sizeof time, "05.03.2025 %02d:%02d:%02d", i / 3600, i / 60 % 60, i % 60);
        const auto block = Block("M1", time, {{"Psum", std::to_string(i) + ".00"}, {"error", "0"}});
        lines.insert(lines.end(), block.begin(), block.end());
    }
    struct Case {
        const char* what;
        long long size_shift;  // a row for another file of the same name
        long long done;
        long long expected_rows;
    };
    // With 1200 of 1500 blocks counted as done, 300 remain. In the last case the recorded size is
    // one byte off, so the row belongs to another file and all 1500 blocks are loaded.
    for (const Case& c : {Case{"same file", 0, 1200, 300}, Case{"same file, nothing done yet", 0, 0, kBlocks},
                          Case{"other file of that name", 1, 1200, kBlocks}}) {
        SCOPED_TRACE(c.what);
        db_->Exec("DROP TABLE TI1min_M1");
        const std::string path = Put("TI.TI2", lines);
        // The file must be larger than this limit for the test to mean anything; 1500 blocks are
        // there to reach it.
        ASSERT_GT(File_Size(path), kCurrentFileBytes);
        // The result is ignored because the table is still there from the round before; the DELETE
        // then clears it.
        db_->Exec(
            "CREATE TABLE dbfeeder_progress (file_name varchar(255), file_size bigint, file_mtime bigint, "
            "blocks_done integer)");
        db_->Exec("DELETE FROM dbfeeder_progress");
        struct stat info {};
        // Read after Put, because writing the file sets the size and time that the progress row
        // has to match.
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        // The time is kept as whole nanoseconds, seconds times 1000000000 plus the rest, so the
        // row must match the file to the nanosecond.
        const long long mtime =
            static_cast<long long>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        ASSERT_TRUE(db_->Exec("INSERT INTO dbfeeder_progress VALUES ('TI.TI2', ?, ?, ?)",
                              {static_cast<long long>(info.st_size) + c.size_shift, mtime, c.done}));
        scans_->ScanHandoff();
        EXPECT_THAT(Folder(), ElementsAre());
        EXPECT_THAT(Column("SELECT COUNT(*) FROM TI1min_M1"), ElementsAre(std::to_string(c.expected_rows)));
        // Resuming after 1200 blocks makes 1500 - 300 = 1200 the smallest value; a full load
        // begins at 0. The count alone would not show that the right blocks were skipped.
        EXPECT_THAT(Decimals("SELECT MIN(Psum) FROM TI1min_M1"),
                    ElementsAre(Text(SqlValue{static_cast<double>(kBlocks - c.expected_rows)})));
        // The finished file leaves no row behind.
        EXPECT_THAT(Column("SELECT COUNT(*) FROM dbfeeder_progress"), ElementsAre("0"));
    }
}

INSTANTIATE_TEST_SUITE_P(Loader, BadFiles, AllDatabaseKinds(), DatabaseKindName);

}  // namespace
}  // namespace dbfeeder::testing
