/*
 * Tests the workbook layer beneath the Excel export: renaming sheets inside formulas, the rules
 * for sheet names, writing ranges, handing over the finished book and loading templates. An
 * Application is built with a callback that receives the workbook when it is made visible; most
 * tests pass an empty one and use the book directly. Broken rules show up as ReportError. The
 * template tests edit the package's parts as text before a Workbook is made from it.
 */
#include "hourview/excel/workbook.h"

#include <gtest/gtest.h>

#include "hourview/excel/excel_application.h"
#include "hourview/excel/sheet_references.h"
#include "hourview/report/report_error.h"
#include "tests/hourview/support/xlsx_reader.h"
#include "tests/support/temp_dir.h"

namespace hourview::excel {
namespace {

using hourview_test::XlsxReader;

// Written by LibreOffice from report_template.fods (soffice --convert-to xlsx), so the template is a
// workbook of another program's making: shared strings, its own styles, a second sheet whose formula
// sums the first sheet's energy column.
std::string Template() {
    return std::string(std::getenv("TRELMO_SOURCE_DIR")) + "/tests/hourview/fixtures/report_template.xlsx";
}

TEST(SheetReferencesTest, RenamedSheetIsQuotedInFormulasAndOtherTextsStay) {
    // The second new name contains an apostrophe, which has to be doubled inside the quotes: It's
    // becomes 'It''s'.
    const std::vector<SheetRename> renames = {{"Лист1", "Отчет"}, {"Data 2", "It's"}};
    struct Case {
        const char* formula;
        const char* renamed;
    } const cases[] = {
        {"SUM(Лист1!C4:C800)", "SUM('Отчет'!C4:C800)"},
        {"'Лист1'!A1+'Data 2'!B2", "'Отчет'!A1+'It''s'!B2"},
        {"Лист10!A1+Лист1.x!A1", "Лист10!A1+Лист1.x!A1"},      // other sheets
        {"\"Лист1!A1\"&Лист1!A1", "\"Лист1!A1\"&'Отчет'!A1"},  // a text is no reference
        {"[1]Лист1!A1", "[1]Лист1!A1"},                        // another workbook's sheet
        {"Лист1", "Лист1"},                                    // a name, not a sheet reference
    };
    for (const Case& c : cases)
        EXPECT_EQ(RenameSheetReferences(c.formula, renames), c.renamed) << c.formula;
}

TEST(WorkbookTest, SheetNamesFollowExcelsRules) {
    Application excel([](Workbook&) {});
    Workbook& book = excel.Workbooks().Add(Template());
    Worksheet& sheet = book.Worksheets(1);
    EXPECT_EQ(sheet.Name(), "Лист1");
    // Besides the empty name and forbidden characters, the list has the second sheet's name, the
    // same name in capitals, since case does not make a name different, and one of 32 characters,
    // one over Excel's limit of 31.
    for (const char* bad : {"", "a/b", "a:b", "[x]", "Итог", "ИТОГ", "12345678901234567890123456789012"})
        EXPECT_THROW(sheet.SetName(bad), ReportError) << bad;
    sheet.SetName("Отчет");
    // Comparing addresses shows that the lookup ignores case and that the reference taken before
    // the renaming still denotes the sheet.
    EXPECT_EQ(&book.Worksheets("отчет"), &sheet);
    EXPECT_THROW(book.Worksheets("Лист1"), ReportError);
    // Sheets count from 1 and the template has two, so 3 is past the end.
    EXPECT_THROW(book.Worksheets(3), ReportError);
}

TEST(WorkbookTest, ValueArrayMustHaveTheRangesShape) {
    Application excel([](Workbook&) {});
    Worksheet& sheet = excel.Workbooks().Add().Worksheets(1);
    // The array is a list of rows. A1:B2 needs two rows of two values, so one row of two and two
    // rows of one are both refused.
    EXPECT_THROW(sheet.Range("A1", "B2").SetValue(VariantArray{{1.0, 2.0}}), ReportError);
    EXPECT_THROW(sheet.Range("A1", "B2").SetValue(VariantArray{{1.0}, {2.0}}), ReportError);
    // The corners may come in either order; B2 to A1 is the same range.
    EXPECT_NO_THROW(sheet.Range("B2", "A1").SetValue(VariantArray{{1.0, 2.0}, {3.0, 4.0}}));
    // Rows count from 1, both in cell names and in Cells.
    EXPECT_THROW(sheet.Range("A0", "B2"), ReportError);
    EXPECT_THROW(sheet.Cells(0, 1), ReportError);
}

TEST(WorkbookTest, VisibleHandsOverTheFirstWorkbookOnce) {
    int shown = 0;
    Application excel([&](Workbook&) { ++shown; });
    // This failed call must not use up the single handover, which the count of 1 at the end also
    // checks.
    EXPECT_THROW(excel.SetVisible(true), ReportError);  // nothing to show yet
    excel.Workbooks().Add();
    excel.SetVisible(true);
    excel.SetVisible(true);
    EXPECT_EQ(shown, 1);
}

// A template with a calculation chain and as an .xltx: the report must be a plain workbook
// without the stale chain.
TEST(WorkbookTest, TemplateBecomesAPlainWorkbookWithoutItsCalculationChain) {
    testsupport::TempDir dir;
    ZipPackage package = ZipPackage::Read(Template());
    // Find gives a pointer to the part's text inside the package, so edits through it change the
    // package itself. The edits through types and rels are finished before Put adds another part.
    std::string* types = package.Find("[Content_Types].xml");
    const std::string sheet_type = "spreadsheetml.sheet.main+xml";
    types->replace(types->find(sheet_type), sheet_type.size(), "spreadsheetml.template.main+xml");
    const std::string close = "</Types>";
    types->insert(
        types->find(close),
        R"(<Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/>)");
    // The chain is registered in three places: a content type, a relationship and the part itself.
    // All three have to be absent from the saved report, since a leftover entry would point to a
    // part that is not there.
    std::string* rels = package.Find("xl/_rels/workbook.xml.rels");
    rels->insert(
        rels->find("</Relationships>"),
        R"(<Relationship Id="rIdChain" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain" Target="calcChain.xml"/>)");
    package.Put(
        "xl/calcChain.xml",
        R"(<calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><c r="B1" i="2"/></calcChain>)");
    const std::string xltx = dir.Write("form.xltx", package.Bytes());

    Application excel([](Workbook&) {});
    Workbook& book = excel.Workbooks().Add(xltx);
    // Cells takes row and column, so this is C5. The template's own text in A1 has to survive next
    // to the new value.
    book.Worksheets(1).Cells(5, 3).SetValue(7.0);
    const XlsxReader report(dir.Write("report.xlsx", book.SaveToBytes()));
    EXPECT_FALSE(report.Has("xl/calcChain.xml"));
    EXPECT_EQ(report.Part("xl/_rels/workbook.xml.rels").find("calcChain"), std::string::npos);
    EXPECT_EQ(report.Part("[Content_Types].xml").find("calcChain"), std::string::npos);
    EXPECT_NE(report.Part("[Content_Types].xml").find(sheet_type), std::string::npos);
    EXPECT_EQ(report.Cells("Лист1")["C5"].text, "7");
    EXPECT_EQ(report.Cells("Лист1")["A1"].text, "Отчет о потреблении");
}

TEST(WorkbookTest, MacroWorkbooksAndNonWorkbooksAreRefused) {
    testsupport::TempDir dir;
    ZipPackage package = ZipPackage::Read(Template());
    std::string* types = package.Find("[Content_Types].xml");
    const std::string sheet_type =
        "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
    // Only the declared content type changes, so the refusal depends on that and not on any macro
    // being present.
    types->replace(types->find(sheet_type), sheet_type.size(),
                   "application/vnd.ms-excel.sheet.macroEnabled.main+xml");
    EXPECT_THROW(Workbook{std::move(package)}, ReportError);
    // A valid archive that has none of a workbook's parts.
    ZipPackage empty;
    empty.Put("a.txt", "x");
    EXPECT_THROW(Workbook{std::move(empty)}, ReportError);
}

}  // namespace
}  // namespace hourview::excel
