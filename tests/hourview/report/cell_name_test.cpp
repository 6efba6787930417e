/*
 * Checks the letters given to column numbers, and that cell names parse back to their row and
 * column while malformed ones are refused.
 */
#include "hourview/report/cell_name.h"

#include <gtest/gtest.h>

namespace hourview {
namespace {

TEST(CellNameTest, ColumnsRunFromAToZThenTwoLetters) {
    EXPECT_EQ(ColumnName(0), "A");
    EXPECT_EQ(ColumnName(25), "Z");
    EXPECT_EQ(ColumnName(26), "AA");
    EXPECT_EQ(ColumnName(27), "AB");
    EXPECT_EQ(ColumnName(701), "ZZ");
    EXPECT_EQ(ColumnName(702), "AAA");
    // CellName counts from 1 and ColumnName from 0, so 25 is Y here but Z above.
    EXPECT_EQ(CellName(45, 25), "Y45");
}

TEST(CellNameTest, ParsesWhatItWritesAndRefusesTheRest) {
    for (int col : {1, 26, 27, 702, 16384})
        EXPECT_EQ(ParseCellName(CellName(724, col)), (CellPos{724, col})) << col;
    EXPECT_EQ(ParseCellName("$b$4"), (CellPos{4, 2}));
    // XFE is column 24 x 676 + 6 x 26 + 5 = 16385, one past the last column parsed above.
    for (const char* bad : {"", "A", "4", "A0", "4A", "A4B", "XFE1", "A1048577", "A-1"})
        EXPECT_FALSE(ParseCellName(bad)) << bad;
}

}  // namespace
}  // namespace hourview
