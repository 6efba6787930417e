/*
 * Exports generated months through ExportToExcel and checks the workbook that comes out: cell
 * texts and types, formulas, styles, and the raw XML of the print setup. MonthTable fills an
 * HourTable from Energy, Export hands it to the exporter with a recording output, and the bytes
 * recorded there are written to a temporary folder and parsed again by XlsxReader. Expected cells
 * are named literally, so they depend on month length, form and template. TRELMO_SOURCE_DIR and
 * TRELMO_BIN_DIR must be set in the environment for the tests that use templates. The exporter
 * changes the label it is given, so the order of exports within one test matters.
 */
#include "hourview/excel/excel_export.h"

#include <gtest/gtest.h>

#include "hourview/report/report_templates.h"
#include "tests/hourview/support/report_fixture.h"
#include "tests/hourview/support/xlsx_reader.h"
#include "tests/support/temp_dir.h"

namespace hourview {
namespace {

using hourview_test::MonthTable;
using hourview_test::RecordingOutput;
using hourview_test::XlsxReader;
using Cells = std::map<std::string, XlsxReader::Cell>;

// A number format built into the xlsx format, so it is checked by its id, while the date format is
// checked by its code.
constexpr unsigned kTextFormat = 49;  // "@"
// One line style for each side of a cell. The four are equal in each constant, so the order of the
// sides does not matter.
const std::array<std::string, 4> kThin = {"thin", "thin", "thin", "thin"};
const std::array<std::string, 4> kMedium = {"medium", "medium", "medium", "medium"};
const std::array<std::string, 4> kNoLines = {"", "", "", ""};

// Written by LibreOffice from report_template.fods (soffice --convert-to xlsx), so the template is a
// workbook of another program's making: shared strings, its own styles, a second sheet whose formula
// sums the first sheet's energy column.
std::string Template() {
    return std::string(std::getenv("TRELMO_SOURCE_DIR")) + "/tests/hourview/fixtures/report_template.xlsx";
}
ReportTemplateFile UserTemplate() {
    // With false the template counts as the user's: its texts stay and no title or totals are
    // added. The program's own templates are passed with true and do get them.
    return {Template(), false};
}

// Energy of a half hour: day + hour / 100, so every cell tells where it came from.
double Energy(int day, int hour) {
    // Hours stay below 24, so the fraction stays below 0.24 and no two half hours of different
    // days or hours share a value: day 30, hour 23 gives 30.23.
    return day + hour / 100.0;
}

// The text expected for a whole hour, made of two half hours of equal energy: day 30, hour 23
// gives 2 x 30.23 = "60.46". The %g format drops trailing zeros, so day 1, hour 0 is "2" and not
// "2.00".
std::string HourEnergy(int day, int hour) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", 2 * Energy(day, hour));
    return text;
}

// GoogleTest builds a new fixture for each test, so every test starts with the long label and an
// empty recording, whatever an earlier test did to them.
class ExcelExportTest : public ::testing::Test {
  protected:
    // Runs the export and reads the report back.
    XlsxReader Export(ReportForm form, const HourTable& table,
                      const std::optional<ReportTemplateFile>& template_file = {}) {
        const std::optional<std::string> error =
            ExportToExcel(form, table, label_, title_, template_file, output_);
        // A fatal ASSERT cannot stand in a function that returns a value. The message is evaluated
        // only when the check fails, so error is not dereferenced while empty.
        EXPECT_FALSE(error) << *error;
        EXPECT_EQ(output_.kinds.back(), ReportKind::Xlsx);
        // The newest recording is the one read, because a test may export more than once.
        return XlsxReader(dir_.Write("report.xlsx", output_.shown.back()));
    }

    testsupport::TempDir dir_;
    RecordingOutput output_;
    // Passed to the exporter as a variable it modifies: "04.24" becomes "04" after a successful
    // export. The month number in the sheet comes from here and not from the table's dates.
    std::string label_ = "04.24";
    // Goes into captions and headers as it stands, so a table of March still carries "апрель 2024"
    // unless a test changes this.
    ReportTitle title_{"Meter1", "апрель 2024"};
};

// Serial day numbers of the dates the tests meet.
constexpr const char* k1April2024 = "45383";
// Serial days count on by one, so the last of April's 30 days is 45383 + 29 = 45412, and 31 March
// is 45383 - 1 = 45382.
constexpr const char* k30April2024 = "45412";
constexpr const char* k1March2024 = "45352";
constexpr const char* k31March2024 = "45382";
constexpr const char* k1February2023 = "44958";
constexpr const char* k28February2023 = "44985";

// Form 1 has one row per hour. Captions take row 4 and 30 x 24 = 720 hours follow in rows 5 to
// 724, which puts the totals in row 725.
TEST_F(ExcelExportTest, Form1WithoutTemplateOf30DaysLaysOutCaptionsHoursAndBorders) {
    const HourTable table = MonthTable(30, "04.24", Energy);
    const XlsxReader book = Export(ReportForm::One, table);
    EXPECT_EQ(book.SheetNames(), std::vector<std::string>{"Отчет"});
    // A copy that is not const, so that operator[] works. It inserts a cell that is missing, so
    // absence has to be tested with count() on a name not looked up before.
    Cells cells = book.Cells("Отчет");
    EXPECT_EQ(cells["B2"].text, "4");  // the month number
    // In xlsx a cell without a type attribute is a number, so an empty type here means that the
    // month was not written as text.
    EXPECT_EQ(cells["B2"].type, "");
    EXPECT_EQ(cells["A1"].text, "Почасовой расход электроэнергии. Счетчик Meter1, апрель 2024");
    EXPECT_EQ(cells["A2"].text, "Месяц");
    EXPECT_EQ(cells["A3"].text, "Энергия за час — кВт·ч, средняя мощность за час — кВт");
    EXPECT_EQ(cells["A4"].text, "Дата");
    EXPECT_EQ(cells["F4"].text, "Доп2");
    EXPECT_EQ(cells["A5"].text, k1April2024);  // a date: its day number, formatted
    EXPECT_EQ(cells["A5"].type, "");
    EXPECT_EQ(book.NumberFormatCode(cells["A5"].style), "DD.MM.YYYY");
    EXPECT_EQ(cells["B5"].text, "00:00");
    EXPECT_EQ(cells["B5"].type, "inlineStr");
    EXPECT_EQ(cells["C5"].text, HourEnergy(1, 0));
    EXPECT_EQ(cells["C5"].type, "");
    EXPECT_EQ(cells["A724"].text, k30April2024);
    EXPECT_EQ(book.NumberFormatCode(cells["A724"].style), "DD.MM.YYYY");
    EXPECT_EQ(cells["B724"].text, "23:00");
    EXPECT_EQ(cells["D724"].text, HourEnergy(30, 23));  // power: the mean of 2 x energy per half
    EXPECT_EQ(cells["E724"].text, "-");
    // The month's totals below the hours, as the Calc report has them.
    EXPECT_EQ(cells["A725"].text, "Всего за мес.");
    // The range covers exactly the hour rows; starting at C4 would take in the caption, and ending
    // at C725 would make the formula refer to itself.
    EXPECT_EQ(cells["C725"].formula, "SUM(C5:C724)");
    EXPECT_EQ(cells["F725"].formula, "SUM(F5:F724)");
    EXPECT_EQ(cells.count("A726"), 0u);

    for (const char* name : {"A4", "C4", "F4"})
        EXPECT_EQ(book.Borders(cells[name].style), kMedium) << name;
    for (const char* name : {"A5", "F5", "C300", "A724", "F724"})
        EXPECT_EQ(book.Borders(cells[name].style), kThin) << name;
    // The table is six columns wide, A to F, and its frame must not spill into the next column.
    EXPECT_EQ(cells.count("G724"), 0u);
    // Column B is text from the caption row to one row past the table.
    for (int row = 4; row <= 725; ++row)
        ASSERT_EQ(book.NumberFormatId(cells["B" + std::to_string(row)].style), kTextFormat) << row;
    EXPECT_EQ(cells.count("B3"), 0u);
    // The text format belongs to the hour column and must not reach the energies beside it.
    EXPECT_NE(book.NumberFormatId(cells["C5"].style), kTextFormat);
}

TEST_F(ExcelExportTest, ZeroIsWrittenAsTextAndOtherNumbersAsNumbers) {
    HourTable table = MonthTable(28, "02.24", Energy);
    // SetCell takes the column first, then the row. Column 2 is C and table row 1 is the first
    // hour, so this value lands in C5 of a report without template.
    table.SetCell(2, 1, "0");
    table.SetCell(3, 1, "12.5");
    table.SetCell(4, 1, "");
    Cells cells = Export(ReportForm::One, table).Cells("Отчет");
    EXPECT_EQ(cells["C5"].type, "inlineStr");
    EXPECT_EQ(cells["C5"].text, "0");
    EXPECT_EQ(cells["D5"].type, "");
    EXPECT_EQ(cells["D5"].text, "12.5");
    EXPECT_EQ(cells["E5"].text, "");  // an empty cell, framed
    EXPECT_EQ(cells["A5"].type, "");  // dates are dates
}

// With a template no caption row is written, so the hours move up by one row: 720 of them fill
// rows 4 to 723.
TEST_F(ExcelExportTest, Form1WithTemplateKeepsTheTemplateAndStartsDataInRow4) {
    const HourTable table = MonthTable(30, "04.24", Energy);
    const XlsxReader original(Template());
    // The template's first sheet has its own name here; the export renames it, so the same cells
    // are read from "Отчет" below.
    Cells before = original.Cells("Лист1");
    const XlsxReader book = Export(ReportForm::One, table, UserTemplate());

    EXPECT_EQ(book.SheetNames(), (std::vector<std::string>{"Отчет", "Итог"}));
    Cells cells = book.Cells("Отчет");
    // B2 and B3 are left out on purpose: the export writes the month number into B2 and gives B3
    // the text format.
    for (const char* name : {"A1", "A2", "C2", "A3", "C3", "D3"}) {
        EXPECT_EQ(cells[name].text, before[name].text) << name;
        // The styles are compared across two workbooks, so the styles which the export adds must
        // leave the template's own references as they were.
        EXPECT_EQ(cells[name].style, before[name].style) << name;
    }
    EXPECT_EQ(cells["B2"].text, "4");
    EXPECT_EQ(cells["B3"].text, before["B3"].text);
    EXPECT_EQ(book.NumberFormatId(cells["B3"].style), kTextFormat);
    // Shows that the template did not have this format in B3, so the check above proves that the
    // export set it.
    EXPECT_NE(book.NumberFormatId(before["B3"].style), kTextFormat);

    EXPECT_EQ(cells["A4"].text, k1April2024);  // no caption row: day 1, hour 00 first
    EXPECT_EQ(cells["B4"].text, "00:00");
    EXPECT_EQ(cells["A723"].text, k30April2024);
    EXPECT_EQ(cells["B723"].text, "23:00");
    // The rows below are the template's: it may sum the columns there (its sheet "Итог" does).
    EXPECT_EQ(cells.count("A724"), 0u);
    EXPECT_EQ(book.Borders(cells["A4"].style), kThin);  // no medium caption frame
    EXPECT_EQ(book.Borders(cells["F723"].style), kThin);
    // The text format runs one row past the last hour in 723, as it does without a template, where
    // it ends at 725 after hours ending at 724.
    EXPECT_EQ(book.NumberFormatId(cells["B724"].style), kTextFormat);  // rows 3 .. R+3

    // The other sheet's formula follows the renamed sheet, and is computed again on opening.
    EXPECT_EQ(book.Cells("Итог")["B1"].formula, "SUM('Отчет'!C4:C800)");
    EXPECT_EQ(book.Cells("Итог")["B1"].text, "");  // the template's stale result is gone
    EXPECT_EQ(book.Cells("Итог")["A1"].text, "Всего, кВт·ч");
    // The formula has no stored result any more, so this flag is what makes the opening program
    // calculate it.
    EXPECT_STREQ(
        book.Xml("xl/workbook.xml").child("workbook").child("calcPr").attribute("fullCalcOnLoad").value(),
        "1");
}

// Form 2 has one row per day and one column per hour. Without a template day d is in row 14 + d
// and hour h in column 2 + h, so day 31, hour 23 is row 45, column 25, which is Y.
TEST_F(ExcelExportTest, Form2WithoutTemplateOf31DaysPutsHour23OfDay31InY45) {
    label_ = "03.24";
    const XlsxReader book = Export(ReportForm::Two, MonthTable(31, "03.24", Energy));
    Cells cells = book.Cells("Отчет");
    EXPECT_EQ(cells["B11"].text, "3");
    EXPECT_EQ(cells["A9"].text, "Почасовой расход электроэнергии. Счетчик Meter1, апрель 2024");
    EXPECT_EQ(cells["A10"].text, "Энергия за час и за сутки — кВт·ч");
    EXPECT_EQ(cells["A11"].text, "Месяц");
    EXPECT_EQ(cells["A14"].text, "Дата");  // the date column's caption, as in the Calc report
    EXPECT_EQ(book.Borders(cells["A14"].style), kMedium);
    // Form 2 writes its hours without a leading zero, unlike the "00:00" of form 1.
    EXPECT_EQ(cells["B14"].text, "0:00");
    EXPECT_EQ(cells["Y14"].text, "23:00");
    EXPECT_EQ(cells["Z14"].text, "Итого за расчетный день");
    EXPECT_EQ(cells["A15"].text, k1March2024);
    EXPECT_EQ(cells["B15"].text, HourEnergy(1, 0));
    EXPECT_EQ(cells["Z15"].formula, "SUM(B15:Y15)");
    EXPECT_EQ(cells["A45"].text, k31March2024);
    EXPECT_EQ(cells["Y45"].text, HourEnergy(31, 23));
    EXPECT_EQ(cells["Z45"].formula, "SUM(B45:Y45)");
    EXPECT_EQ(cells["A46"].text, "ВСЕГО за месяц");
    // Adds up the daily sums in Z and not the hours again, so it depends on the formulas of rows
    // 15 to 45.
    EXPECT_EQ(cells["Z46"].formula, "SUM(Z15:Z45)");
    EXPECT_EQ(cells.count("A47"), 0u);
    EXPECT_EQ(book.Borders(cells["Z14"].style), kMedium);
    EXPECT_EQ(book.Borders(cells["B15"].style), kThin);
    EXPECT_EQ(book.Borders(cells["Z45"].style), kThin);
    // The text format covers the caption row and the row above it. It must end there, since the
    // date rows below need their own format.
    for (int row = 13; row <= 14; ++row)
        EXPECT_EQ(book.NumberFormatId(cells["A" + std::to_string(row)].style), kTextFormat) << row;
    for (int row = 15; row <= 45; ++row)
        ASSERT_EQ(book.NumberFormatCode(cells["A" + std::to_string(row)].style), "DD.MM.YYYY") << row;
}

// In a template the captions move up to row 13, so day d is in row 13 + d and the 28 days end in
// row 41.
TEST_F(ExcelExportTest, Form2WithTemplateHasHourSpansInRow13AndNoBorders) {
    const XlsxReader book = Export(ReportForm::Two, MonthTable(28, "02.23", Energy), UserTemplate());
    Cells cells = book.Cells("Отчет");
    EXPECT_EQ(cells["A1"].text, "Отчет о потреблении");
    EXPECT_EQ(cells["B11"].text, "4");  // the label this test started with
    EXPECT_EQ(cells["B13"].text, "0-1");
    EXPECT_EQ(cells["Y13"].text, "23-24");
    EXPECT_EQ(cells["A14"].text, k1February2023);
    EXPECT_EQ(cells["A41"].text, k28February2023);
    EXPECT_EQ(cells["Y41"].text, HourEnergy(28, 23));
    EXPECT_EQ(cells.count("Z13"), 0u);  // no totals of ours in a template of the user's
    EXPECT_EQ(cells.count("A42"), 0u);
    EXPECT_EQ(book.Borders(cells["Y41"].style), kNoLines);
    EXPECT_EQ(book.NumberFormatId(cells["A12"].style), kTextFormat);
    EXPECT_EQ(book.NumberFormatCode(cells["A41"].style), "DD.MM.YYYY");
}

TEST_F(ExcelExportTest, SecondExportFindsTheLabelAlreadyShortened) {
    const HourTable table = MonthTable(30, "04.24", Energy);
    EXPECT_EQ(Export(ReportForm::One, table).Cells("Отчет")["B2"].text, "4");
    // The export shortened the caller's own variable, so the next export starts from "04" and must
    // find the same month in it.
    EXPECT_EQ(label_, "04");
    EXPECT_EQ(Export(ReportForm::Two, table).Cells("Отчет")["B11"].text, "4");
    EXPECT_EQ(label_, "04");
}

TEST_F(ExcelExportTest, NoProgramForXlsxIsTheErrorAndNothingElseHappens) {
    output_.missing_viewer = "Нет программы для открытия файлов .xlsx";
    const std::optional<std::string> error = ExportToExcel(ReportForm::One, MonthTable(30, "04.24", Energy),
                                                           label_, title_, std::nullopt, output_);
    // The message of the output comes back unchanged as the result of the export.
    EXPECT_EQ(error, output_.missing_viewer);
    EXPECT_TRUE(output_.shown.empty());
    // The label is still long, so the check for a program has to come before the label is
    // shortened.
    EXPECT_EQ(label_, "04.24");
}

TEST_F(ExcelExportTest, TemplateThatIsNoWorkbookIsAnError) {
    // The space after \xE0 matters: a hex escape takes in every hex digit that follows it.
    const std::string bad = dir_.Write("old.xls", "\xD0\xCF\x11\xE0 not a zip");
    const std::optional<std::string> error = ExportToExcel(ReportForm::One, MonthTable(30, "04.24", Energy),
                                                           label_, title_, ReportTemplateFile{bad}, output_);
    // Fatal, because the next line dereferences the error.
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("old.xls"), std::string::npos) << *error;
    EXPECT_TRUE(output_.shown.empty());
}

// The printed report: orientation, one page across, the rows and columns printed on every page,
// and a Russian header and footer naming the report.
TEST_F(ExcelExportTest, PrintedPagesAreSetUpForEachForm) {
    struct Case {
        ReportForm form;
        const char* orientation;
        // The rows and columns repeated on each page: form 1 repeats its caption row, form 2 both
        // the date column and the caption row.
        const char* titles;
        // Form 2 starts in row 9, so the empty rows above are left out. For the 30 days used here
        // the days fill rows 15 to 44 and the totals row 45, where the area ends.
        const char* area;  // empty when the whole sheet prints
        const char* units;
    } const cases[] = {
        {ReportForm::One, "portrait", "'Отчет'!$4:$4", "",
         "Энергия за час — кВт·ч, средняя мощность за час — кВт"},
        {ReportForm::Two, "landscape", "'Отчет'!$A:$A,'Отчет'!$14:$14", "'Отчет'!$A$9:$Z$45",
         "Энергия за час и за сутки — кВт·ч"},
    };
    for (const Case& c : cases) {
        // The second round gets the label already shortened by the first.
        const XlsxReader book = Export(c.form, MonthTable(30, "04.24", Energy));
        // Kept in a variable because pugixml nodes are handles into their document and must not
        // outlive it.
        const pugi::xml_document sheet = book.Xml(book.SheetPart("Отчет"));
        const pugi::xml_node root = sheet.child("worksheet");
        // The page counts of fitToWidth and fitToHeight take effect only with this switched on.
        EXPECT_STREQ(root.child("sheetPr").child("pageSetUpPr").attribute("fitToPage").value(), "1");
        const pugi::xml_node page = root.child("pageSetup");
        EXPECT_STREQ(page.attribute("orientation").value(), c.orientation);
        EXPECT_STREQ(page.attribute("fitToWidth").value(), "1");
        // Zero leaves the number of pages downwards open, so a long month is not squeezed onto one
        // page.
        EXPECT_STREQ(page.attribute("fitToHeight").value(), "0");
        EXPECT_STREQ(page.attribute("paperSize").value(), "9");
        EXPECT_TRUE(page.previous_sibling("pageMargins"));  // in the schema's order
        // The code &C starts the centred part of the header; the line break puts the units under
        // the title.
        EXPECT_EQ(std::string(root.child("headerFooter").child("oddHeader").text().get()),
                  std::string("&CПочасовой расход электроэнергии. Счетчик Meter1, апрель 2024\n") + c.units);
        EXPECT_STREQ(root.child("headerFooter").child("oddFooter").text().get(), "&CСтраница &P из &N");
        std::map<std::string, std::string> names;
        const pugi::xml_document workbook = book.Xml("xl/workbook.xml");
        for (pugi::xml_node name : workbook.child("workbook").child("definedNames").children("definedName")) {
            // Print names belong to one sheet, given by its index from 0, so this is the first
            // sheet.
            EXPECT_STREQ(name.attribute("localSheetId").value(), "0");
            names[name.attribute("name").value()] = name.text().get();
        }
        EXPECT_EQ(names["_xlnm.Print_Titles"], c.titles);
        // A name that is not defined reads as an empty string, so form 1 passes when the workbook
        // has no print area.
        EXPECT_EQ(names["_xlnm.Print_Area"], c.area);
    }
}

// The program's own templates, as the build puts them beside bin/: their caption rows above the
// data, the title naming the meter, the totals.
TEST_F(ExcelExportTest, DefaultTemplatesCarryTitlesAndCaptions) {
    const std::filesystem::path templates = DefaultTemplatesFolder(std::getenv("TRELMO_BIN_DIR"));
    XlsxReader book = Export(ReportForm::One, MonthTable(30, "04.24", Energy),
                             ReportTemplateFile{DefaultTemplate(ReportForm::One, templates), true});
    Cells cells = book.Cells("Отчет");
    EXPECT_EQ(cells["A1"].text, "Почасовой расход электроэнергии. Счетчик Meter1, апрель 2024");
    EXPECT_EQ(cells["A2"].text, "Месяц");
    EXPECT_EQ(cells["B2"].text, "4");
    EXPECT_EQ(cells["A3"].text, "Дата");
    EXPECT_EQ(cells["C3"].text, "Энергия, кВт·ч");
    EXPECT_EQ(cells["D3"].text, "Средняя мощность, кВт");
    EXPECT_EQ(cells["A4"].text, k1April2024);
    // Hours fill rows 4 to 723 as in the user's template, but the program's own template gets the
    // totals right below them.
    EXPECT_EQ(cells["A724"].text, "Всего за мес.");
    EXPECT_NE(book.Part(book.SheetPart("Отчет")).find("Счетчик Meter1"), std::string::npos);

    book = Export(ReportForm::Two, MonthTable(30, "04.24", Energy),
                  ReportTemplateFile{DefaultTemplate(ReportForm::Two, templates), true});
    cells = book.Cells("Отчет");
    EXPECT_EQ(cells["A9"].text, "Почасовой расход электроэнергии. Счетчик Meter1, апрель 2024");
    EXPECT_EQ(cells["A10"].text, "Энергия по часам суток и за сутки, кВт·ч");  // the template's own
    EXPECT_EQ(cells["A11"].text, "Месяц");
    EXPECT_EQ(cells["B13"].text, "0-1");
    EXPECT_EQ(cells["A14"].text, k1April2024);
    EXPECT_EQ(cells["Z13"].text, "Итого за расчетный день");
    EXPECT_EQ(cells["Z43"].formula, "SUM(B43:Y43)");
    EXPECT_EQ(cells["A44"].text, "ВСЕГО за месяц");
    // The 30 days fill rows 14 to 43, one row higher than without a template, and the month's sum
    // follows in row 44.
    EXPECT_EQ(cells["Z44"].formula, "SUM(Z14:Z43)");
    const pugi::xml_document sheet = book.Xml(book.SheetPart("Отчет"));
    EXPECT_STREQ(sheet.child("worksheet").child("pageSetup").attribute("orientation").value(), "landscape");
}

}  // namespace
}  // namespace hourview
