/*
 * Stores meter values from hand-off files (.TI2, many blocks) and single-block files (.ti), then
 * checks the database, the log and the input folder. A stored block adds a row to its meter's
 * table, TI1min_ plus the name, while TI holds a row per meter and tag with the current value.
 * Blocks of a hand-off file that could not be stored go into a new .TI2 file, which the next scan
 * picks up. Several tests scan a small file first, because what follows depends on tables and
 * meters the loader has already met.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/textfile/text_file.h"
#include "tests/dbfeeder/loader/loader_fixture.h"

namespace dbfeeder::testing {
namespace {

using ::testing::ElementsAre;

class ValueScans : public LoaderTest {};

TEST_P(ValueScans, HandoffFileFillsMinuteTablesAndTI) {
    Put("TI.TI2",
        Join({Block("M1", "05.03.2025 14:07:00", {{"Psum", "230.45"}, {"Ia", "NULL"}, {"error", "1"}}),
              Block("M2", "05.03.2025 14:07:00", {{"Psum", "-0.12"}, {"error", "0"}})}));
    scans_->ScanHandoff();
    EXPECT_THAT(Folder(), ElementsAre());
    EXPECT_THAT(Decimals("SELECT Psum FROM TI1min_M1"), ElementsAre("230.45"));
    EXPECT_THAT(Decimals("SELECT Ia FROM TI1min_M1"), ElementsAre("NULL"));
    EXPECT_THAT(Column("SELECT NameTI FROM TI WHERE NamePS = 'M1' ORDER BY NameTI"),
                ElementsAre("Ia", "Psum", "error"));
    EXPECT_TRUE(Logged("Успешно создание таблицы Create_Table_TI=TI1min_M1"));
    EXPECT_THAT(Decimals("SELECT val FROM TI WHERE NamePS = 'M1' AND NameTI = 'Psum'"),
                ElementsAre("230.45"));
    // Ten minutes later, same tags: TI keeps its rows and gets new values, whereas the minute
    // table grows to two rows.
    Put("TI.TI2", Block("M1", "05.03.2025 14:17:00", {{"Psum", "231.00"}, {"Ia", "NULL"}, {"error", "1"}}));
    scans_->ScanHandoff();
    EXPECT_THAT(Decimals("SELECT val FROM TI WHERE NamePS = 'M1' AND NameTI = 'Psum'"),
                ElementsAre("231.00"));
    EXPECT_THAT(Decimals("SELECT Dostovernost FROM TI WHERE NamePS = 'M1' AND NameTI = 'Ia'"),
                ElementsAre("1.00"));
    EXPECT_EQ(Query("SELECT * FROM TI1min_M1").size(), 2u);
}

TEST_P(ValueScans, NewTagForAnExistingMeterAddsItsColumn) {
    Put("a.TI2", Block("M1", "05.03.2025 14:07:00", {{"Psum", "1.00"}}));
    scans_->ScanHandoff();
    Put("b.TI2", Block("M1", "05.03.2025 14:08:00", {{"Psum", "2.00"}, {"Qsum", "3.00"}}));
    scans_->ScanHandoff();
    // The column is added to the existing table, so the 14:07 row, stored before it, has NULL
    // there.
    EXPECT_THAT(Decimals("SELECT Qsum FROM TI1min_M1 ORDER BY DTa"), ElementsAre("NULL", "3.00"));
    EXPECT_THAT(Column("SELECT NameTI FROM TI WHERE NamePS = 'M1' ORDER BY NameTI"),
                ElementsAre("Psum", "Qsum"));
    EXPECT_THAT(Folder(), ElementsAre());
}

TEST_P(ValueScans, BrokenValueAndEmptyTagName) {
    // Three entries, three outcomes: 12,5 has a comma and is stored as 0.00 with a warning; "..."
    // has nothing left after normalisation and gets no column; NULL is stored as NULL under the
    // cleaned name U_ab.
    Put("TI.TI2", Block("M1", "05.03.2025 14:07:00", {{"Ua", "12,5"}, {"...", "7.00"}, {"U-ab", "NULL"}}));
    scans_->ScanHandoff();
    EXPECT_TRUE(Logged("Предупреждение: значение ТИ Ua не Float TI1min_M1 \\/ 05.03.2025 14:07:00"));
    EXPECT_TRUE(Logged("Предупреждение: Найдено пустое имя ТИ TI1min_M1"));
    EXPECT_THAT(Decimals("SELECT Ua FROM TI1min_M1"), ElementsAre("0.00"));
    EXPECT_THAT(Decimals("SELECT U_ab FROM TI1min_M1"), ElementsAre("NULL"));
    EXPECT_EQ(Query("SELECT * FROM TI1min_M1").at(0).size(), 3u);  // DTa, Ua, U_ab
}

TEST_P(ValueScans, TIRowsAreLookedUpWithLike) {
    // The file for M0 comes first so that TI exists; the row for M1 is then planted by hand before
    // the loader meets that meter.
    Put("a.TI2", Block("M0", "05.03.2025 14:07:00", {{"Psum", "1.00"}}));
    scans_->ScanHandoff();
    ASSERT_TRUE(db_->Exec("INSERT INTO TI (NamePS, NameTI) VALUES ('M1', 'UXab')"));
    // "U_ab" as a LIKE pattern matches the row already there; "Psum" gets its own.
    Put("b.TI2", Block("M1", "05.03.2025 14:08:00", {{"U-ab", "2.00"}, {"Psum", "3.00"}}));
    scans_->ScanHandoff();
    // In LIKE an underscore stands for any one character, so U_ab finds UXab and gets no row of
    // its own.
    EXPECT_THAT(Column("SELECT NameTI FROM TI WHERE NamePS = 'M1' ORDER BY NameTI"),
                ElementsAre("Psum", "UXab"));
}

// A file of exactly 42000 bytes still updates TI, one byte more does not. Both files store their
// block, so the minute table ends with 1 + 2 = 3 rows while TI keeps 42000.00.
TEST_P(ValueScans, CurrentValueFlagEndsAt42000Bytes) {
    Put("a.TI2", Block("M1", "05.03.2025 14:00:00", {{"Psum", "1.00"}}));
    scans_->ScanHandoff();
    for (const std::int64_t size : {std::int64_t{42000}, std::int64_t{42001}}) {
        std::vector<std::string> lines =
            Block("M1", "05.03.2025 14:07:00", {{"Psum", std::to_string(size) + ".00"}});
        std::string text;
        for (const auto& line : lines)
            text += line + "\r\n";
        // Padding after the block: lines too few to start another block.
        text += std::string(static_cast<std::size_t>(size) - text.size() - 2, 'x') + "\r\n";
        ASSERT_EQ(text.size(), static_cast<std::size_t>(size));
        dir_.Write("SQL/x.TI2", text);
        scans_->ScanHandoff();
    }
    EXPECT_THAT(Decimals("SELECT val FROM TI WHERE NameTI = 'Psum'"), ElementsAre("42000.00"));
    EXPECT_EQ(Query("SELECT * FROM TI1min_M1").size(), 3u);
}

TEST_P(ValueScans, SingleBlockFileIsDeletedOnceStored) {
    Put("one.ti", Block("M3", "05.03.2025 14:07:00", {{"Psum", "5.00"}, {"P.sum", "6.00"}}));
    Put("bad.ti", {"TI1min_M4", "x", "05.03.2025 14:07:00"});
    scans_->ScanSingleBlocks();
    EXPECT_THAT(Folder(), ElementsAre("bad"));
    // Two tags that normalise to one name keep the first.
    EXPECT_THAT(Decimals("SELECT Psum FROM TI1min_M3"), ElementsAre("5.00"));
}

// Here 12,5 is not replaced by zero as in a hand-off file: the insert fails, no row is written and
// the file stays under its own name.
TEST_P(ValueScans, SingleBlockWithAValueThatIsNoNumberStays) {
    Put("one.ti", Block("M3", "05.03.2025 14:07:00", {{"Psum", "12,5"}}));
    scans_->ScanSingleBlocks();
    EXPECT_TRUE(Logged("Неизвестная Ошибка выполнения запроса 1мин TI1min_M3"));
    EXPECT_THAT(Folder(), ElementsAre("one.ti"));
    EXPECT_EQ(Query("SELECT * FROM TI1min_M3").size(), 0u);
}

TEST_P(ValueScans, BracketQuotesNameTheTables) {
    if (GetParam() != DatabaseKind::Sqlite)
        GTEST_SKIP() << "PostgreSQL does not read [ ] quotes";
    settings_.skobochka1 = "[";
    settings_.skobochka2 = "]";
    // The tag comes with brackets of its own. They are removed and then put on once, so the column
    // is [Ia] and not [[Ia]].
    Put("one.ti", Block("X", "05.03.2025 14:07:00", {{"[Ia]", "1.00"}}));
    scans_->ScanSingleBlocks();
    EXPECT_TRUE(
        Logged("Успешно создание таблицы Create_Table_TI=TI1min_X CREATE TABLE [TI1min_X] ([DTa] timestamp, "
               "[Ia] Decimal(15,2))"));
    EXPECT_THAT(Folder(), ElementsAre());
}

TEST_P(ValueScans, DatabaseGoneMidCycleKeepsEveryBlock) {
    Put("a.TI2", Block("M1", "05.03.2025 14:00:00", {{"Psum", "1.00"}}));
    scans_->ScanHandoff();
    db_->Close();
    Put("TI.TI2", Join({Block("M1", "05.03.2025 14:07:00", {{"Psum", "2.00"}}),
                        Block("M2", "05.03.2025 14:07:00", {{"Psum", "3.00"}})}));
    scans_->ScanHandoff();
    // The first block not stored is logged with its file; with the connection gone, the rest are not.
    const std::string file = (dir_.path() / "SQL" / "TI.TI2").string();
    EXPECT_TRUE(Logged("Не записан блок TI1min_M1 05.03.2025 14:07:00 из файла " + file));
    EXPECT_FALSE(Logged("Не записан блок TI1min_M2"));
    const std::vector<std::string> left = Folder();
    ASSERT_EQ(left.size(), 1u);
    // TI.TI2 is gone and its blocks sit in a retry file. Just the start of that file's name is
    // compared.
    EXPECT_EQ(left[0].rfind("ti2t05_03_2025_14_07_00_0007", 0), 0u) << left[0];
    ASSERT_TRUE(db_->Open(fresh_->ConnectionString()));
    scans_->ScanHandoff();
    EXPECT_THAT(Folder(), ElementsAre());
    EXPECT_THAT(Decimals("SELECT Psum FROM TI1min_M1 ORDER BY DTa"), ElementsAre("1.00", "2.00"));
    EXPECT_THAT(Decimals("SELECT Psum FROM TI1min_M2"), ElementsAre("3.00"));
}

TEST_P(ValueScans, FailedSecondBlockGoesToARetryFile) {
    // The quote mark has to be set for this case: a name that contains it would end the quoted
    // identifier early.
    settings_.skobochka1 = "\"";
    settings_.skobochka2 = "\"";
    // A meter name holding the closing quote is refused; the first block is stored.
    Put("TI.TI2", Join({Block("M1", "05.03.2025 14:07:00", {{"Psum", "1.00"}}),
                        Block("M\"x; DROP TABLE TI; --", "05.03.2025 14:07:00", {{"Psum", "3.00"}})}));
    scans_->ScanHandoff();
    EXPECT_TRUE(Logged("Недопустимое имя TI1min_M\"x; DROP TABLE TI; --"));
    EXPECT_THAT(Decimals("SELECT Psum FROM TI1min_M1"), ElementsAre("1.00"));
    const std::vector<std::string> left = Folder();
    ASSERT_EQ(left.size(), 1u);
    std::optional<std::vector<std::string>> lines =
        platform::ReadTextLines((dir_.path() / "SQL" / left[0]).string());
    ASSERT_TRUE(lines);
    // The retry file holds the refused block alone: name, count, date and one entry of three
    // lines. If M1 were in it too, the next scan would store that block a second time.
    EXPECT_THAT(*lines, ElementsAre("TI1min_M\"x; DROP TABLE TI; --", "1", "05.03.2025 14:07:00", "Psum",
                                    "3.00", "0"));
}

TEST_P(ValueScans, ErrorEndingTheCycleMidFileStoresNothingTwice) {
    // Makes M1 a known meter, so its block below needs no new rows in TI and is stored although TI
    // is broken.
    Put("a.TI2", Block("M1", "05.03.2025 14:00:00", {{"Psum", "1.00"}}));
    scans_->ScanHandoff();
    // A "TI" that another application broke: adding the rows of a new meter fails.
    ASSERT_TRUE(db_->Exec("DROP TABLE TI"));
    ASSERT_TRUE(db_->Exec("CREATE TABLE TI (other integer)"));
    Put("TI.TI2", Join({Block("M1", "05.03.2025 14:07:00", {{"Psum", "2.00"}}),
                        Block("M2", "05.03.2025 14:07:00", {{"Psum", "3.00"}}),
                        Block("M3", "05.03.2025 14:07:00", {{"Psum", "4.00"}})}));
    // The error leaves the scan as an exception, yet the blocks not stored must be on disk by
    // then.
    EXPECT_THROW(scans_->ScanHandoff(), std::exception);
    EXPECT_THAT(Decimals("SELECT Psum FROM TI1min_M1 ORDER BY DTa"), ElementsAre("1.00", "2.00"));
    const std::vector<std::string> left = Folder();
    ASSERT_EQ(left.size(), 1u);
    const auto lines = platform::ReadTextLines((dir_.path() / "SQL" / left[0]).string());
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->size(), 12u);  // M2 and M3
    // With the broken table gone, the next scan can finish M2 and M3. M1 still has two rows
    // afterwards, because its block was not in the retry file.
    ASSERT_TRUE(db_->Exec("DROP TABLE TI"));
    scans_->ScanHandoff();
    EXPECT_THAT(Folder(), ElementsAre());
    EXPECT_THAT(Decimals("SELECT Psum FROM TI1min_M1 ORDER BY DTa"), ElementsAre("1.00", "2.00"));
    EXPECT_THAT(Decimals("SELECT Psum FROM TI1min_M3"), ElementsAre("4.00"));
}

TEST_P(ValueScans, BacklogFileIsStoredInTransactions) {
    // Over 42000 bytes: 1200 blocks of 2 meters (enough to be read on the reader's thread), stored
    // through transactions with reconnections; blocks 150 and 700 hold a value that is no number.
    constexpr int kBlocks = 1200;
    const std::set<int> broken = {150, 700};
    std::vector<std::string> lines;
    for (int i = 0; i < kBlocks; ++i) {
        char time[32];
        // One minute per block, from 00:00 to 19:59 on the 5th, so the time alone identifies a
        // block in the log. Odd numbers go to M1 and even ones to M2; both broken blocks are even.
        std::snprintf(time, sizeof time, "%02d.03.2025 %02d:%02d:00", 5 + i / 1440, i / 60 % 24, i % 60);
        const auto block = Block(i % 2 ? "M1" : "M2", time,
                                 {{"Psum", std::to_string(i) + ".00"},
                                  {"Qsum", broken.count(i) ? "12,5" : "123456.78"},
                                  {"error", "0"}});
        lines.insert(lines.end(), block.begin(), block.end());
    }
    ASSERT_GT(File_Size(Put("TI.TI2", lines)), kCurrentFileBytes);
    scans_->ScanHandoff();
    EXPECT_THAT(Folder(), ElementsAre());
    EXPECT_THAT(Column("SELECT COUNT(*) FROM TI1min_M1"), ElementsAre("600"));
    EXPECT_THAT(Column("SELECT COUNT(*) FROM TI1min_M2"), ElementsAre("600"));
    // M1 holds the odd numbers from 1 to 1199, whose sum is 600 * 600 = 360000.
    EXPECT_THAT(Decimals("SELECT SUM(Psum) FROM TI1min_M1"), ElementsAre("360000.00"));
    EXPECT_THAT(Decimals("SELECT SUM(Qsum) FROM TI1min_M2"),
                ElementsAre("73827154.44"));  // 598 values, 2 zeros
    // The log reads as if every block had been stored on its own: a block's warning comes before its
    // insert, a reconnection after every 101 inserts.
    std::vector<std::string> expected;
    // Reconnections fall after blocks 100, 201, 302 and so on, 11 in all. Warning 150 thus belongs
    // between the first and the second, and warning 700 between the sixth (after 605) and the
    // seventh (after 706).
    for (int i = 0; i < kBlocks; ++i) {
        if (broken.count(i))
            expected.push_back("warning " + std::to_string(i));
        if ((i + 1) % 101 == 0)
            expected.push_back("reconnected");
    }
    std::vector<std::string> seen;
    for (const std::string& m : messages_) {
        if (m.rfind("Cоединение прошло удачно ", 0) == 0)
            seen.push_back("reconnected");
        // The date in a warning tells which block it is about. A block has 3 + 3 * 3 = 12 lines
        // and the date is the third, so block 150 has it at index 150 * 12 + 2 = 1802.
        for (const int i : broken)
            if (m.find("не Float") != std::string::npos &&
                m.find(lines[static_cast<std::size_t>(i) * 12 + 2]) != std::string::npos)
                seen.push_back("warning " + std::to_string(i));
    }
    EXPECT_EQ(seen, expected);
    // The file is over the size limit for current values, so no row of TI may hold one.
    EXPECT_THAT(Column("SELECT COUNT(*) FROM TI WHERE val IS NOT NULL"), ElementsAre("0"));
}

INSTANTIATE_TEST_SUITE_P(Loader, ValueScans, AllDatabaseKinds(), DatabaseKindName);

}  // namespace
}  // namespace dbfeeder::testing
