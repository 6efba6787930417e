/*
 * Exports hour tables to ods through ExportToCalc and checks the cells, formulas, styles and page
 * setup of the result. RecordingOutput stands in for the viewer: it keeps the bytes it is asked to
 * show, and the fixture's Export writes the latest ones to a file and opens it with OdsReader. The
 * table rows are shifted down in the sheet: table row 0 holds the captions and lands in sheet row
 * 2, so the first data row is sheet row 3.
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

// Makes a reading tell its place: day 28, hour 23 gives 28.23. An hour in the report is twice
// that, 56.46, as it adds up two readings.
double Energy(int day, int hour) {
    return day + hour / 100.0;
}

class CalcExportTest : public ::testing::Test {
  protected:
    // Exports the table, which must succeed, and reopens the result. The checks are EXPECT because
    // ASSERT cannot be used in a function that returns a value. *error is evaluated only when the
    // check fails, so an empty optional is not dereferenced.
    OdsReader Export(ReportForm form, const HourTable& table) {
        const std::optional<std::string> error = ExportToCalc(form, table, title_, calc_, output_);
        EXPECT_FALSE(error) << *error;
        EXPECT_EQ(output_.kinds.back(), ReportKind::Ods);
        return OdsReader(dir_.Write("report.ods", output_.shown.back()));
    }

    // True when the cell has the 0.2 mm black line on all four sides.
    static bool Framed(OdsReader& ods, const std::string& cell) {
        // A side without a border attribute reads as an empty string, so it counts as unframed.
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
    ReportTitle title_{"Meter1", "апрель 2024"};
};

// 30 days of 24 hours make 720 rows, sheet rows 3 to 722, which puts the totals in row 723.
TEST_F(CalcExportTest, Form1Of30DaysHasCaptionsInRow2HoursBelowAndTotalsInRow723) {
    OdsReader ods = Export(ReportForm::One, MonthTable(30, "04.24", Energy));
    auto& cells = ods.Cells();
    // Form 1 keeps row 1 empty; its title is in the page header.
    EXPECT_EQ(cells["A1"].type, "");
    EXPECT_EQ(cells["A2"].text, "Дата");
    EXPECT_EQ(cells["F2"].text, "Доп2");
    EXPECT_EQ(cells["A3"].type, "date");  // a date, shown in full
    EXPECT_EQ(cells["A3"].value, "");
    EXPECT_EQ(cells["A3"].text, "01.04.2024");
    EXPECT_EQ(cells["B3"].text, "00:00");
    EXPECT_EQ(cells["C3"].type, "float");
    EXPECT_EQ(cells["C3"].value, "2");
    EXPECT_EQ(cells["E3"].type, "string");
    EXPECT_EQ(cells["E3"].text, "-");
    EXPECT_EQ(cells["A722"].text, "30.04.2024");
    EXPECT_EQ(cells["B722"].text, "23:00");
    EXPECT_EQ(cells["A723"].text, "Всего за мес.");
    // The range starts at the caption row. SUM ignores text, and a missing caption, written as the
    // number 0, adds nothing.
    EXPECT_EQ(cells["C723"].formula, "of:=SUM([.C2:.C722])");
    EXPECT_EQ(cells["D723"].formula, "of:=SUM([.D2:.D722])");
    EXPECT_EQ(cells["F723"].formula, "of:=SUM([.F2:.F722])");
    EXPECT_EQ(cells["C723"].value, "");  // left to the program that opens it

    // The frame covers A1 to F722, while centring reaches one column further, to G. The names
    // below sit on both sides of these edges.
    for (const char* name : {"A1", "F1", "A2", "C400", "A722", "F722"})
        EXPECT_TRUE(Framed(ods, name)) << name;
    for (const char* name : {"G722", "A723", "C723"})
        EXPECT_FALSE(Framed(ods, name)) << name;
    for (const char* name : {"A1", "G1", "C400", "G722"})
        EXPECT_TRUE(Centred(ods, name)) << name;
    EXPECT_FALSE(Centred(ods, "A723"));
    // count leaves the map as it is; asking with cells["H1"] would add the cell.
    EXPECT_EQ(cells.count("H1"), 0u);
}

TEST_F(CalcExportTest, NumbersIncludingZeroAreNumbersButMinusOneAndTextsAreTexts) {
    HourTable table = MonthTable(28, "02.24", Energy, "x");  // one caption set: "0" for the others
    // SetCell takes the column first, both counted from 0: column 2, row 1 is sheet cell C3.
    table.SetCell(2, 1, "0");
    table.SetCell(3, 1, "-1");
    table.SetCell(4, 1, "");
    auto cells = Export(ReportForm::One, table).Cells();
    EXPECT_EQ(cells["C3"].type, "float");
    EXPECT_EQ(cells["C3"].value, "0");
    EXPECT_EQ(cells["D3"].type, "string");
    EXPECT_EQ(cells["D3"].text, "-1");
    EXPECT_EQ(cells["E3"].type, "");
    EXPECT_EQ(cells["A2"].type, "string");
    // The second caption is missing, so its "0" follows the same rule as the data and becomes a
    // number.
    EXPECT_EQ(cells["B2"].type, "float");
}

// 28 days fill rows 3 to 30 and the 24 hours columns B to Y, so the day totals stand in Z and the
// month total below them in Z31.
TEST_F(CalcExportTest, Form2Of28DaysHasDayTotalsInZAndTheMonthTotalInZ31) {
    OdsReader ods = Export(ReportForm::Two, MonthTable(28, "02.23", Energy));
    auto& cells = ods.Cells();
    EXPECT_EQ(cells["A2"].text, "Дата");
    EXPECT_EQ(cells["B2"].text, "0-1");
    EXPECT_EQ(cells["Y2"].text, "23-24");
    EXPECT_EQ(cells["Z2"].text, "Итого за расчетный день");
    // The month in the title comes from title_, not from the table, which is why April 2024 stands
    // above February 2023 here.
    EXPECT_EQ(cells["A1"].text, "Почасовой расход электроэнергии. Счетчик Meter1, апрель 2024");
    EXPECT_EQ(cells["A3"].text, "01.02.2023");
    EXPECT_EQ(cells["A3"].type, "date");
    EXPECT_EQ(cells["B3"].value, "2");
    EXPECT_EQ(cells["A30"].text, "28.02.2023");
    EXPECT_EQ(cells["Y30"].value, "56.46");
    EXPECT_EQ(cells["Z3"].formula, "of:=SUM([.B3:.Y3])");
    EXPECT_EQ(cells["Z30"].formula, "of:=SUM([.B30:.Y30])");
    // Adds up the day totals, so the month follows any change in an hour cell.
    EXPECT_EQ(cells["Z31"].formula, "of:=SUM([.Z3:.Z30])");
    EXPECT_EQ(cells["A31"].text, "ВСЕГО за месяц");
    for (const char* name : {"A2", "Z2", "A30", "Z30"})
        EXPECT_TRUE(Framed(ods, name)) << name;
    for (const char* name : {"A1", "Z31", "AA30"})
        EXPECT_FALSE(Framed(ods, name)) << name;
    // Centring goes on to column AB, past the frame, which ends at Z.
    for (const char* name : {"B1", "AB1", "AB30", "M15"})
        EXPECT_TRUE(Centred(ods, name)) << name;
    EXPECT_FALSE(Centred(ods, "Z31"));
    EXPECT_EQ(ods.TextAlign(cells["A1"].style), "start");  // the title runs on to the right
}

// A region of the page style's header or footer as text, fields in brackets.
std::string Region(OdsReader& ods, const std::string& part, const std::string& region) {
    const std::string path = "//style:master-page/style:" + part + "/style:region-" + region + "/text:p";
    // select_node gives the first match. Without one the node is null and has no children, so the
    // result is an empty string.
    const pugi::xml_node paragraph = ods.Styles().select_node(path.c_str()).node();
    std::string text;
    // Plain text is copied, and spaces and line breaks, which ODF stores as elements, are turned
    // back into characters. Other elements become the name and number format: in
    // "[text:page-number 1]" the 1 is the format, Arabic numerals, not a page number.
    for (pugi::xml_node piece : paragraph.children()) {
        const std::string name = piece.name();
        if (piece.type() == pugi::node_pcdata)
            text += piece.value();
        else if (name == "text:s")
            text += " ";
        else if (name == "text:line-break")
            text += "\n";
        else
            text += "[" + name + " " + piece.attribute("style:num-format").value() + "]";
    }
    return text;
}

TEST_F(CalcExportTest, PagesHaveARussianHeaderAndFooterAndTwoRowsAreFrozen) {
    OdsReader ods = Export(ReportForm::One, MonthTable(30, "04.24", Energy));
    EXPECT_EQ(Region(ods, "header", "center"),
              "Почасовой расход электроэнергии. Счетчик Meter1, апрель 2024\n"
              "Энергия за час — кВт·ч, средняя мощность за час — кВт");
    EXPECT_EQ(Region(ods, "footer", "center"), "Страница [text:page-number 1] из [text:page-count 1]");
    // The page style must not keep an English "Page" paragraph anywhere.
    EXPECT_FALSE(ods.Styles().select_node("//text:p[contains(., 'Page')]").node());
    // Mode 2 is a frozen split and mode 0 is none; the position is the number of rows that stay in
    // view.
    EXPECT_EQ(ods.SheetSetting("VerticalSplitMode"), "2");
    EXPECT_EQ(ods.SheetSetting("VerticalSplitPosition"), "2");
    EXPECT_EQ(ods.SheetSetting("HorizontalSplitMode"), "0");
    ASSERT_FALSE(ods.Entries().empty());
    EXPECT_EQ(ods.Entries().front().name, "mimetype");
    // ODF wants mimetype first and uncompressed, so that the file type can be read at a fixed
    // place without unpacking.
    EXPECT_EQ(ods.Entries().front().compression, ZIP_CM_STORE);
    EXPECT_EQ(ods.Part("mimetype"), "application/vnd.oasis.opendocument.spreadsheet");
}

// Form 1 prints portrait with its caption row on every page; form 2 landscape, one page across,
// with its hour row and date column on every page.
TEST_F(CalcExportTest, PrintedPagesAreSetUpForEachForm) {
    struct Case {
        ReportForm form;
        const char* orientation;
        const char* scale_to_x;  // empty: not scaled
        int header_rows;         // rows and columns inside the repeated parts
        int header_columns;
    } const cases[] = {
        {ReportForm::One, "portrait", "", 1, 0},
        {ReportForm::Two, "landscape", "1", 1, 1},
    };
    for (const Case& c : cases) {
        OdsReader ods = Export(c.form, MonthTable(30, "04.24", Energy));
        const pugi::xml_node page =
            ods.Styles().select_node("//style:page-layout/style:page-layout-properties").node();
        EXPECT_STREQ(page.attribute("style:print-orientation").value(), c.orientation);
        EXPECT_STREQ(page.attribute("style:scale-to-X").value(), c.scale_to_x);
        // X = 1 with Y = 0 fits the sheet to one page across and leaves the number of pages down
        // open. Form 1 has neither attribute.
        EXPECT_STREQ(page.attribute("style:scale-to-Y").value(), *c.scale_to_x == '\0' ? "" : "0");
        pugi::xml_document content;
        ASSERT_TRUE(content.load_string(ods.Part("content.xml").c_str()));
        const pugi::xml_node table = content.select_node("//table:table").node();
        const pugi::xml_node rows = table.child("table:table-header-rows");
        EXPECT_EQ(
            std::distance(rows.children("table:table-row").begin(), rows.children("table:table-row").end()),
            c.header_rows);
        // The repeated row is the caption row 2: one plain row stands before it.
        EXPECT_STREQ(rows.previous_sibling().name(), "table:table-row");
        const pugi::xml_node columns = table.child("table:table-header-columns");
        // For form 1 the element does not exist; a null node has no children, so the distance is 0
        // as expected.
        EXPECT_EQ(std::distance(columns.children().begin(), columns.children().end()), c.header_columns);
    }
}

// The reason given by the output, "no program", is replaced by the fixed message. Nothing may be
// shown, and calc_ must not stay connected after the failure.
TEST_F(CalcExportTest, NoProgramForOdsGivesTheOpenOfficeMessageAndNothingElse) {
    output_.missing_viewer = "no program";
    EXPECT_EQ(ExportToCalc(ReportForm::One, MonthTable(30, "04.24", Energy), title_, calc_, output_),
              "Ошибка при соединении с Open Office. У Вас нет Open Office");
    EXPECT_TRUE(output_.shown.empty());
    EXPECT_FALSE(calc_.Connected());
}

}  // namespace
}  // namespace hourview
