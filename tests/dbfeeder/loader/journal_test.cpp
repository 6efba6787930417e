/*
 * Puts record files (.Rg) and acknowledgement files (.kwt) into the input folder, runs a scan and
 * checks the tables, the log and what is left in the folder. A stored file disappears; a failed
 * record file stays where it is, and a failed acknowledgement moves to "bad". An acknowledgement
 * updates a row that a record made, so the journal scan has to run first. The tests run on SQLite
 * and PostgreSQL, so their SQL keeps to what both accept.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/dbfeeder/loader/loader_fixture.h"

namespace dbfeeder::testing {
namespace {

using ::testing::ElementsAre;

class Journal : public LoaderTest {};

TEST_P(Journal, RecordCreatesItsTableAndSwitchesTS) {
    // Table name and field count, then a name, a value and a type letter for each field: 2 + 5 * 3
    // = 17 strings.
    const std::vector<std::string> on = {
        "jrn",    "5",       "podst", "PS1",   "s",  "element", "Q1",  "s",
        "deistv", "Включен", "s",     "types", "35", "i",       "DTa", "14.12.2026 10:00:00",
        "d"};
    Put("a.Rg", on);
    scans_->ScanJournal();  // creates "TS" only
    EXPECT_THAT(Folder(), ElementsAre());
    EXPECT_THAT(Column("SELECT types FROM jrn"), ElementsAre("3"));
    // The record names five fields but the row has 13 columns, so the loader adds others when it
    // makes the table.
    EXPECT_EQ(Query("SELECT * FROM jrn").at(0).size(), 13u);
    Put("b.Rg", on);
    scans_->ScanJournal();
    EXPECT_THAT(Column("SELECT val FROM TS WHERE NamePS = 'PS1'"), ElementsAre("1"));
    std::vector<std::string> off = on;
    // Index 9 is the value of "deistv": two leading strings, two triples, then its name at 8.
    off[9] = "Отключен";
    Put("c.Rg", off);
    scans_->ScanJournal();
    EXPECT_THAT(Column("SELECT val FROM TS WHERE NamePS = 'PS1'"), ElementsAre("0"));
    EXPECT_THAT(Column("SELECT COUNT(*) FROM jrn"), ElementsAre("3"));
}

TEST_P(Journal, MissingFolderIsLogged) {
    settings_.dir_input = "nowhere";
    scans_->ScanJournal();
    EXPECT_TRUE(Logged("Нет такой директории: nowhere\\"));
}

// The first file fails on its table name, the second while its query runs. Neither is deleted or
// moved, so both are there for a later scan.
TEST_P(Journal, HostileOrUnbindableRecordsStay) {
    Put("a.Rg", {"jrn; DROP TABLE x", "1", "podst", "PS1", "s"});
    Put("b.Rg", {"jrn", "1", "nomzap", "x", "q"});
    scans_->ScanJournal();
    EXPECT_TRUE(Logged("Недопустимое имя jrn; DROP TABLE x"));
    EXPECT_TRUE(Logged("Ошибка выполнения запроса jrn"));
    EXPECT_THAT(Folder(), ElementsAre("a.Rg", "b.Rg"));
}

TEST_P(Journal, AcknowledgementDatesAreRewritten) {
    Put("a.Rg", {"jrn", "2", "nomzap", "1", "i", "DTa", "14.12.2026 09:00:00", "d"});
    scans_->ScanJournal();
    Put("k.kwt", {"UPDATE jrn SET datekvit = '14.12.2026 10:00:00' WHERE nomzap = 1;"});
    scans_->ScanAcknowledgements();
    EXPECT_THAT(Folder(), ElementsAre());
    EXPECT_THAT(Column("SELECT datekvit FROM jrn"), ElementsAre("2026-12-14 10:00:00"));
    Put("bad.kwt", {"UPDATE nothere SET x = 1"});
    scans_->ScanAcknowledgements();
    EXPECT_TRUE(Logged("Ошибка сохранения информации о квитировании"));
    EXPECT_TRUE(Logged("Запрос: UPDATE nothere SET x = 1\r\n (конец запроса)."));
    // Kept aside, not lost.
    EXPECT_THAT(Folder(), ElementsAre("bad"));
    EXPECT_TRUE(std::filesystem::exists(dir_.path() / "SQL" / "bad" / "bad.kwt"));
    EXPECT_TRUE(Logged("Файл " + (dir_.path() / "SQL" / "bad.kwt").string() + " не выполнен ("));
}

// What the loader creates, plain SQL reaches as people type it: without quotes, in any case.
TEST_P(Journal, UnquotedSqlReachesTheTablesWithQuotesSetOrNot) {
    for (const char* quote : {"", "\""}) {
        SCOPED_TRACE(std::string("quote ") + quote);
        settings_.skobochka1 = settings_.skobochka2 = quote;
        // Both tables go so that the loader makes them again under this pass's quote setting. On
        // the first pass they do not exist yet, so the result is not checked.
        db_->Exec("DROP TABLE JOURNAL1");
        db_->Exec("DROP TABLE TI1min_M1");
        Put("a.Rg", {"JOURNAL1", "2", "nomzap", "1", "i", "DTa", "14.12.2026 09:00:00", "d"});
        scans_->ScanJournal();
        Put("k.kwt", {"UPDATE JOURNAL1 SET datekvit = '14.12.2026 10:00:00' WHERE nomzap = 1;"});
        scans_->ScanAcknowledgements();
        EXPECT_FALSE(Logged("Ошибка сохранения информации о квитировании"));
        EXPECT_THAT(Column("SELECT datekvit FROM journal1 WHERE nomzap = 1"),
                    ElementsAre("2026-12-14 10:00:00"));
        Put("TI.TI2", Block("M1", "14.12.2026 10:00:00", {{"Psum", "1.50"}}));
        scans_->ScanHandoff();
        // PostgreSQL folds unquoted names to lower case and SQLite ignores case, so both spellings
        // have to find the table.
        EXPECT_THAT(Decimals("SELECT psum FROM ti1min_m1"), ElementsAre("1.50"));
        EXPECT_THAT(Decimals("SELECT PSUM FROM TI1MIN_M1"), ElementsAre("1.50"));
        EXPECT_THAT(Folder(), ElementsAre());
    }
}

// Tables an earlier version made in quotes with capitals keep taking rows, and from then on plain
// SQL reaches them too.
TEST_P(Journal, TablesOfAnEarlierVersionKeepWorking) {
    settings_.skobochka1 = settings_.skobochka2 = "\"";
    // In PostgreSQL a table made with quoted capitals answers only to the same quoted spelling;
    // plain journal1 would not find it until the loader has dealt with it.
    ASSERT_TRUE(db_->Exec(
        "CREATE TABLE \"JOURNAL1\" (\"nomzap\" integer, \"DTa\" timestamp, \"datekvit\" timestamp)"));
    ASSERT_TRUE(db_->Exec("CREATE TABLE \"TI1min_M1\" (\"DTa\" timestamp, \"Psum\" Decimal(15,2))"));
    ASSERT_TRUE(db_->Exec("INSERT INTO \"TI1min_M1\" VALUES ('2026-12-14 09:00:00', 1.00)"));
    Put("a.Rg", {"JOURNAL1", "2", "nomzap", "1", "i", "DTa", "14.12.2026 09:00:00", "d"});
    scans_->ScanJournal();
    Put("TI.TI2", Block("M1", "14.12.2026 10:00:00", {{"Psum", "2.00"}}));
    scans_->ScanHandoff();
    Put("k.kwt", {"UPDATE JOURNAL1 SET datekvit = '14.12.2026 10:00:00' WHERE nomzap = 1;"});
    scans_->ScanAcknowledgements();
    EXPECT_THAT(Folder(), ElementsAre());
    EXPECT_THAT(Column("SELECT datekvit FROM journal1"), ElementsAre("2026-12-14 10:00:00"));
    // 1.00 is the row inserted by hand at 09:00, 2.00 the one from the hand-off file: the old rows
    // have to survive.
    EXPECT_THAT(Decimals("SELECT psum FROM ti1min_m1 ORDER BY dta"), ElementsAre("1.00", "2.00"));
}

INSTANTIATE_TEST_SUITE_P(Loader, Journal, AllDatabaseKinds(), DatabaseKindName);

}  // namespace
}  // namespace dbfeeder::testing
