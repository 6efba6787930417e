/*
 * Checks how minute rows are averaged into half-hour rows, kept in one table for each meter and
 * year. Rows enter through ScanHandoff; then a test sets the clock and calls the timer run or the
 * daily run. The timer run leaves the minute rows in place, while the daily run deletes those it
 * has packed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/dbfeeder/loader/loader_fixture.h"

namespace dbfeeder::testing {
namespace {

using ::testing::ElementsAre;

class Packing : public LoaderTest {
  protected:
    // Stores one block of meter M1 for each row. The assertion at the end checks that the file was
    // consumed, but on failure it leaves only this helper, and the test body goes on.
    void Load(const std::vector<std::pair<std::string, std::string>>& rows) {
        std::vector<std::string> lines;
        for (const auto& [time, value] : rows) {
            const auto block = Block("M1", time, {{"Psum", value}});
            lines.insert(lines.end(), block.begin(), block.end());
        }
        Put("TI.TI2", lines);
        scans_->ScanHandoff();
        ASSERT_THAT(Folder(), ElementsAre());
    }
};

TEST_P(Packing, TimerPacksTheHalfHourJustEnded) {
    Load({{"05.03.2025 12:00:00", "1.00"},
          {"05.03.2025 12:10:00", "2.00"},
          {"05.03.2025 12:30:00", "6.00"},
          {"05.03.2025 12:31:00", "100.00"}});
    // At 12:31 the timer does nothing; at 12:30 it packs the half hour from 12:00.
    Set_Time(2025, 3, 5, 12, 31, 41);
    scans_->ThirtyMinutePacking();
    EXPECT_FALSE(Logged("30 мин инт"));
    Set_Time(2025, 3, 5, 12, 30, 41);
    scans_->ThirtyMinutePacking();
    EXPECT_TRUE(Logged("30 мин инт в таблицу M1_2025  INSERT INTO M1_2025"));
    EXPECT_THAT(Column("SELECT Time_begin FROM M1_2025"), ElementsAre("2025-03-05 12:00:00"));
    // Both ends of the half hour count: (1 + 2 + 6) / 3 = 3.00. The row of 12:31 stays out.
    EXPECT_THAT(Decimals("SELECT Psum FROM M1_2025"), ElementsAre("3.00"));
}

TEST_P(Packing, NewYearHalfHourByTimerAndByDailyRun) {
    Load({{"31.12.2025 23:40:00", "4.00"}, {"01.01.2026 00:00:00", "8.00"}});
    Set_Time(2026, 1, 1, 0, 0, 41);
    scans_->ThirtyMinutePacking();
    // The half hour from 23:30 ends in the new year, and the timer puts it into M1_2026. The daily
    // run below puts its mean, (4 + 8) / 2 = 6.00, into M1_2025.
    EXPECT_THAT(Column("SELECT Time_end FROM M1_2026"), ElementsAre("2026-01-01 00:00:00"));

    Set_Time(2026, 1, 10, 0, 0, 5);
    scans_->DailyPacking(4, true);
    EXPECT_THAT(Decimals("SELECT Psum FROM M1_2025"), ElementsAre("6.00"));
    EXPECT_TRUE(Logged("Удалён 1 мин инт 01.01.2026 00:00:00  TI1min_M1"));
    EXPECT_TRUE(Logged("Успешно упакована таблица TI1min_M1"));
    EXPECT_THAT(Column("SELECT COUNT(*) FROM TI1min_M1"), ElementsAre("0"));
}

TEST_P(Packing, DailyRunWalksOldRowsAndKeepsRecentOnes) {
    Load({{"01.03.2025 10:05:00", "1.00"},
          {"01.03.2025 10:35:00", "2.00"},
          {"01.03.2025 11:10:00", "3.00"},
          {"04.03.2025 12:00:00", "4.00"}});
    scans_->DailyPacking(4, false);
    // With false, and the clock at 14:07 from SetUp, nothing is packed, although three rows are
    // more than four days old.
    EXPECT_THAT(Column("SELECT COUNT(*) FROM TI1min_M1"), ElementsAre("4"));
    // Four days back puts the border at 01.03.2025 10:40. The rows of 10:05 and 10:35 lie before
    // it and fall into different half hours, so each gives its own mean; 11:10 stays.
    Set_Time(2025, 3, 5, 10, 40, 0);
    scans_->DailyPacking(4, true);
    EXPECT_THAT(Decimals("SELECT Psum FROM M1_2025 ORDER BY Time_begin"), ElementsAre("1.00", "2.00"));
    EXPECT_THAT(Decimals("SELECT Psum FROM TI1min_M1 ORDER BY DTa"), ElementsAre("3.00", "4.00"));
    // Packing again finds nothing left before the border.
    scans_->DailyPacking(4, true);
    EXPECT_THAT(Column("SELECT COUNT(*) FROM M1_2025"), ElementsAre("2"));
    // "Упаковать вручную" with 0 days packs the rest.
    scans_->DailyPacking(0, true);
    EXPECT_THAT(Column("SELECT COUNT(*) FROM TI1min_M1"), ElementsAre("0"));
}

INSTANTIATE_TEST_SUITE_P(Loader, Packing, AllDatabaseKinds(), DatabaseKindName);

}  // namespace
}  // namespace dbfeeder::testing
