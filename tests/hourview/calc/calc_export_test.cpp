/*
 * Exports month tables to Calc and reads the resulting ODS bytes back to check cell types,
 * formulas, frames, alignment, page header and frozen rows. RecordingOutput stands where a viewer
 * would open the report and keeps the bytes; Export writes the newest of them to the temporary
 * folder and opens them with OdsReader. Form 1 has one row per hour and form 2 one row per day,
 * and the expected cell names follow from the number of days in the month.
 */
#include "hourview/calc/calc_export.h"

#include <gtest/gtest.h>

#include "tests/hourview/support/ods_reader.h"
#include "tests/hourview/support/report_fixture.h"
#include "tests/support/temp_dir.h"

namespace hourview {
namespace {

using hourview_test::MonthTable;
using hourview_test::OdsReader;
using hourview_test::RecordingOutput;

// Energy of a half hour. Both halves of an hour get the same value, so the report shows twice as
// much: day 28, hour 23 gives 28.23 per half and 56.46 in the cell.
double Energy(int day, int hour) {
    return day + hour / 100.0;
}

class CalcExportTest : public ::testing::Test {
  protected:
    OdsReader Export(ReportForm form, const HourTable& table) {
        // The streamed *error below is evaluated only when the check fails, which is when the
        // optional holds a text.
        const std::optional<std::string> error = ExportToCalc(form, table, calc_, output_);
        EXPECT_FALSE(error) << *error;
        EXPECT_EQ(output_.kinds.back(), ReportKind::Ods);
        return OdsReader(dir_.Write("report.ods", output_.shown.back()));
    }

    // True when the cell has the 0.2 mm black line on all four sides.
    static bool Framed(OdsReader& ods, const std::string& cell) {
        // Looking up an unknown cell adds an empty one to the reader's map. A side without the
        // attribute reads as an empty text and so counts as not framed.
        const pugi::xml_node properties = ods.CellProperties(ods.Cells()[cell].style);
        for (const char* side : {"fo:border-left", "fo:border-right", "fo:border-top", "fo:border-bottom"})
            if (std::string(properties.attribute(side).value()) != "0.2mm solid #000000")
                return false;
        return true;
    }
    static bool Centred(OdsReader& ods, const std::string& cell) {
        return ods.TextAlign(ods.Cells()[cell].style) == "center";
    }

    testsupport::TempDir dir_;
    RecordingOutput output_;
    calc::TOOCalc calc_;
};

// 30 days of 24 hours are 720 rows. With captions in row 2 they fill rows 3 to 722, which puts the
// totals in row 723.
TEST_F(CalcExportTest, Form1Of30DaysHasCaptionsInRow2HoursBelowAndTotalsInRow723) {
    OdsReader ods = Export(ReportForm::One, MonthTable(30, "04.24", Energy));
    auto& cells = ods.Cells();
    // Row 1 holds no value, yet it is framed and centred like the rows below it.
    EXPECT_EQ(cells["A1"].type, "");
    EXPECT_EQ(cells["A2"].text, "Дата");
    EXPECT_EQ(cells["F2"].text, "Доп2");
    EXPECT_EQ(cells["A3"].text, "01.04.24");
    EXPECT_EQ(cells["A3"].type, "string");
    EXPECT_EQ(cells["B3"].text, "00:00");
    EXPECT_EQ(cells["C3"].type, "float");
    EXPECT_EQ(cells["C3"].value, "2");
    EXPECT_EQ(cells["E3"].type, "string");
    EXPECT_EQ(cells["E3"].text, "-");
    EXPECT_EQ(cells["A722"].text, "30.04.24");
    EXPECT_EQ(cells["B722"].text, "23:00");
    EXPECT_EQ(cells["A723"].text, "Всего за мес.");
    // The range starts at the caption row C2, not at the first hour. That does not change the
    // total, because SUM skips texts in a range.
    EXPECT_EQ(cells["C723"].formula, "of:=SUM([.C2:.C722])");
    EXPECT_EQ(cells["D723"].formula, "of:=SUM([.D2:.D722])");
    EXPECT_EQ(cells["F723"].formula, "of:=SUM([.F2:.F722])");
    EXPECT_EQ(cells["C723"].value, "");  // left to the program that opens it

    // The frame ends at column F and row 722, while centring reaches one column further, to G. The
    // totals row has neither.
    for (const char* name : {"A1", "F1", "A2", "C400", "A722", "F722"})
        EXPECT_TRUE(Framed(ods, name)) << name;
    for (const char* name : {"G722", "A723", "C723"})
        EXPECT_FALSE(Framed(ods, name)) << name;
    for (const char* name : {"A1", "G1", "C400", "G722"})
        EXPECT_TRUE(Centred(ods, name)) << name;
    EXPECT_FALSE(Centred(ods, "A723"));
    // Tested with count because indexing would create the cell.
    EXPECT_EQ(cells.count("H1"), 0u);
}

TEST_F(CalcExportTest, NumbersIncludingZeroAreNumbersButMinusOneAndTextsAreTexts) {
    HourTable table = MonthTable(28, "02.24", Energy, "");  // empty caption setting: "0" captions
    // SetCell takes column, row and text, both counted from 0 with the captions in row 0. Column 2
    // of row 1 is therefore C3 on the sheet, and columns 3 and 4 are D3 and E3.
    table.SetCell(2, 1, "0");
    table.SetCell(3, 1, "-1");
    table.SetCell(4, 1, "");
    auto cells = Export(ReportForm::One, table).Cells();
    EXPECT_EQ(cells["C3"].type, "float");
    EXPECT_EQ(cells["C3"].value, "0");
    EXPECT_EQ(cells["D3"].type, "string");
    EXPECT_EQ(cells["D3"].text, "-1");
    EXPECT_EQ(cells["E3"].type, "");
    // The captions go through the same rule as the data: the empty one gives an empty cell, and a
    // "0" becomes a number.
    EXPECT_EQ(cells["A2"].type, "");
    EXPECT_EQ(cells["B2"].type, "float");
}

TEST_F(CalcExportTest, Form2Of28DaysHasDayTotalsInZAndTheMonthTotalInZ31) {
    // Each day takes one row, 3 to 30 for 28 days, with its 24 hours in B to Y and its total in Z.
    OdsReader ods = Export(ReportForm::Two, MonthTable(28, "02.23", Energy));
    auto& cells = ods.Cells();
    EXPECT_EQ(cells["A2"].text, "Дата");
    EXPECT_EQ(cells["B2"].text, "0-1");
    EXPECT_EQ(cells["Y2"].text, "23-24");
    EXPECT_EQ(cells["Z2"].text, "Итого за расчетный день");
    EXPECT_EQ(cells["A3"].text, "01.02.23");
    EXPECT_EQ(cells["B3"].value, "2");
    EXPECT_EQ(cells["A30"].text, "28.02.23");
    EXPECT_EQ(cells["Y30"].value, "56.46");
    EXPECT_EQ(cells["Z3"].formula, "of:=SUM([.B3:.Y3])");
    EXPECT_EQ(cells["Z30"].formula, "of:=SUM([.B30:.Y30])");
    // The month total adds the day totals in column Z, not the hours again.
    EXPECT_EQ(cells["Z31"].formula, "of:=SUM([.Z3:.Z30])");
    EXPECT_EQ(cells["A31"].text, "ВСЕГО за месяц");
    // Unlike form 1, the frame starts at the caption row and leaves row 1 out. It ends at Z30,
    // while centring goes on to column AB.
    for (const char* name : {"A2", "Z2", "A30", "Z30"})
        EXPECT_TRUE(Framed(ods, name)) << name;
    for (const char* name : {"A1", "Z31", "AA30"})
        EXPECT_FALSE(Framed(ods, name)) << name;
    for (const char* name : {"A1", "AB1", "AB30", "M15"})
        EXPECT_TRUE(Centred(ods, name)) << name;
    EXPECT_FALSE(Centred(ods, "Z31"));
}

TEST_F(CalcExportTest, PageHeaderCountsPagesAndTwoRowsAreFrozen) {
    OdsReader ods = Export(ReportForm::One, MonthTable(30, "04.24", Energy));
    // The header mixes plain text, text:s elements for spaces and page fields. Joining them into
    // one string, with the fields in brackets, checks their order as well as their content.
    const pugi::xml_node center =
        ods.Styles().select_node("//style:master-page/style:header/style:region-center/text:p").node();
    ASSERT_TRUE(center);
    std::string text;
    for (pugi::xml_node piece : center.children()) {
        const std::string name = piece.name();
        if (piece.type() == pugi::node_pcdata)
            text += piece.value();
        else if (name == "text:s")
            text += " ";
        else
            text += "[" + name + " " + piece.attribute("style:num-format").value() + "]";
    }
    EXPECT_EQ(text, "Page [text:page-number 1] of [text:page-count 1]. ");
    // Mode 2 is a frozen split and 0 is none, so the top two rows stay in place and no column
    // does.
    EXPECT_EQ(ods.SheetSetting("VerticalSplitMode"), "2");
    EXPECT_EQ(ods.SheetSetting("VerticalSplitPosition"), "2");
    EXPECT_EQ(ods.SheetSetting("HorizontalSplitMode"), "0");
    ASSERT_FALSE(ods.Entries().empty());
    // ODF readers recognise the file by an uncompressed mimetype entry at the very start, so both
    // its place and its storage matter.
    EXPECT_EQ(ods.Entries().front().name, "mimetype");
    EXPECT_EQ(ods.Entries().front().compression, ZIP_CM_STORE);
    EXPECT_EQ(ods.Part("mimetype"), "application/vnd.oasis.opendocument.spreadsheet");
}

TEST_F(CalcExportTest, NoProgramForOdsGivesTheOpenOfficeMessageAndNothingElse) {
    // The returned message is the fixed Open Office text, not the one set here, and the failed
    // export leaves calc_ unconnected.
    output_.missing_viewer = "no program";
    EXPECT_EQ(ExportToCalc(ReportForm::One, MonthTable(30, "04.24", Energy), calc_, output_),
              "Ошибка при соединении с Open Office. У Вас нет Open Office");
    EXPECT_TRUE(output_.shown.empty());
    EXPECT_FALSE(calc_.Connected());
}

}  // namespace
}  // namespace hourview
