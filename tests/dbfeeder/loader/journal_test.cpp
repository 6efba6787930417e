/*
 * Runs the journal and acknowledgement scans over files in the input folder, then checks tables,
 * log and remaining files. A record file holds a table name and a number, then triples of column,
 * value and type letter. A stored record file disappears and a failed one stays, whereas an
 * acknowledgement file goes even when its statement fails.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/dbfeeder/loader/loader_fixture.h"

namespace dbfeeder::testing {
namespace {

using ::testing::ElementsAre;

class Journal : public LoaderTest {};

TEST_P(Journal, RecordCreatesItsTableAndSwitchesTS) {
    const std::vector<std::string> on = {
        "jrn",    "5",       "podst", "PS1",   "s",  "element", "Q1",  "s",
        "deistv", "Включен", "s",     "types", "35", "i",       "DTa", "14.12.2026 10:00:00",
        "d"};
    Put("a.Rg", on);
    scans_->ScanJournal();  // creates "TS" only
    EXPECT_THAT(Folder(), ElementsAre());
    // The record gives 35 for types, but the stored value is 3.
    EXPECT_THAT(Column("SELECT types FROM jrn"), ElementsAre("3"));
    // The record names five columns and the new table has 13, so its layout does not come from the
    // record alone.
    EXPECT_EQ(Query("SELECT * FROM jrn").at(0).size(), 13u);
    Put("b.Rg", on);
    scans_->ScanJournal();
    EXPECT_THAT(Column("SELECT val FROM TS WHERE NamePS = 'PS1'"), ElementsAre("1"));
    std::vector<std::string> off = on;
    // Index 9 is the value of deistv: two header lines, two triples, then the column name.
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

TEST_P(Journal, HostileOrUnbindableRecordsStay) {
    Put("a.Rg", {"jrn; DROP TABLE x", "1", "podst", "PS1", "s"});
    // The type letter q makes the insert fail, unlike s, i and d in the other records.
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
    EXPECT_THAT(Folder(), ElementsAre());
}

INSTANTIATE_TEST_SUITE_P(Loader, Journal, AllDatabaseKinds(), DatabaseKindName);

}  // namespace
}  // namespace dbfeeder::testing
