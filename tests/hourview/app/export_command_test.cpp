/*
 * Runs the export command inside the test process and reads the written workbooks back. The
 * fixture puts a month of readings into a temporary folder that also serves as the program folder,
 * so a test changes the settings by writing conf_csv.ini there. Run builds a CommandLine from the
 * fixture's current fields and hands it to RunExport, which returns the status and writes its
 * messages to errors_. The tests then check the status, the messages and the cells of the output.
 */
#include "hourview/app/export_command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "hourview/report/report_templates.h"
#include "tests/hourview/support/ods_reader.h"
#include "tests/hourview/support/profile_fixture.h"
#include "tests/hourview/support/xlsx_reader.h"
#include "tests/support/temp_dir.h"

namespace hourview {
namespace {

class ExportCommandTest : public ::testing::Test {
  protected:
    ExportCommandTest() {
        profile_ = dir_.Write("M_pr1.txt", hourview_test::ProfileBytes(hourview_test::MonthLines(
                                               28, "02.23", [](int, int) { return 1; })));
    }
    // profile_ and templates_ are read at the moment of the call, so a test may reassign them
    // between runs. Messages pile up in errors_ until a test clears it.
    int Run(ReportKind kind, ReportForm form, const std::string& output,
            std::optional<std::string> template_file = std::nullopt) {
        CommandLine command;
        command.export_kind = kind;
        command.form = form;
        command.profile = profile_;
        command.output = dir_.File(output);
        command.template_file = std::move(template_file);
        return RunExport(command, dir_.path(), templates_, errors_);
    }

    // Must stay the first member: fields are initialised in this order, and templates_ takes its
    // path from it.
    testsupport::TempDir dir_;
    std::filesystem::path templates_ = dir_.path() / "no-templates";  // the program's own: none
    std::string profile_;
    std::ostringstream errors_;
};

// A fresh folder: no settings at all. Excel reports start from the program's own templates, and the
// captions are real ones.
TEST_F(ExportCommandTest, FreshFolderUsesTheProgramsTemplatesAndRealCaptions) {
    templates_ = DefaultTemplatesFolder(std::getenv("TRELMO_BIN_DIR"));
    ASSERT_EQ(Run(ReportKind::Xlsx, ReportForm::One, "f1.xlsx"), 0) << errors_.str();
    auto cells = hourview_test::XlsxReader(dir_.File("f1.xlsx")).Cells("Отчет");
    EXPECT_EQ(cells["A1"].text, "Почасовой расход электроэнергии. Счетчик M, февраль 2023");
    EXPECT_EQ(cells["B2"].text, "2");
    EXPECT_EQ(cells["C3"].text, "Энергия, кВт·ч");
    EXPECT_EQ(cells["A4"].text, "44958");  // 1 February 2023

    // The ods layout differs from the xlsx one: its captions stand in row 2 instead of row 3.
    ASSERT_EQ(Run(ReportKind::Ods, ReportForm::One, "f1.ods"), 0) << errors_.str();
    hourview_test::OdsReader ods(dir_.File("f1.ods"));
    EXPECT_EQ(ods.Cells()["A2"].text, "Дата");
    EXPECT_EQ(ods.Cells()["C2"].text, "Энергия, кВт·ч");
    EXPECT_EQ(ods.Cells()["D2"].text, "Средняя мощность, кВт");
    // The page header is kept in styles.xml, not among the cells, so the raw part is searched.
    EXPECT_NE(ods.Part("styles.xml").find("Счетчик M, февраль 2023"), std::string::npos);
}

TEST_F(ExportCommandTest, UsesTheCaptionsAndTemplateOfTheProgramFolder) {
    // TRELMO_SOURCE_DIR has to be set, as a std::string cannot be built from a null pointer.
    const std::string source = std::getenv("TRELMO_SOURCE_DIR");
    std::filesystem::copy_file(source + "/tests/hourview/fixtures/report_template.xlsx",
                               dir_.File("t2.xlsx"));
    // The template is named without a folder and is found because it lies in the program folder.
    dir_.Write("conf_csv.ini",
               "[E_Shapka_Table]\r\nE_Shapka_Table=D;H\r\n[Shablon2]\r\nShablon2=t2.xlsx\r\n");
    ASSERT_EQ(Run(ReportKind::Xlsx, ReportForm::Two, "f2.xlsx"), 0) << errors_.str();
    auto cells = hourview_test::XlsxReader(dir_.File("f2.xlsx")).Cells("Отчет");
    EXPECT_EQ(cells["A1"].text, "Отчет о потреблении");  // the template
    EXPECT_EQ(cells["B13"].text, "0-1");
    EXPECT_EQ(cells["B11"].text, "2");

    ASSERT_EQ(Run(ReportKind::Xlsx, ReportForm::One, "f1.xlsx"), 0) << errors_.str();
    cells = hourview_test::XlsxReader(dir_.File("f1.xlsx")).Cells("Отчет");
    EXPECT_EQ(cells["B4"].text, "H");  // no template for form 1: captions first
    // "D;H" holds two captions, for columns A and B; the third column has none and gets "0".
    EXPECT_EQ(cells["C4"].text, "0");
}

// errors_ is not cleared between these runs. Each search still proves its own failure because the
// three messages differ.
TEST_F(ExportCommandTest, FailuresAreExplainedWithStatus1) {
    EXPECT_EQ(Run(ReportKind::Xlsx, ReportForm::One, "x.xlsx", dir_.File("missing.xlsx")), 1);
    EXPECT_NE(errors_.str().find("no template file"), std::string::npos) << errors_.str();
    // This file is refused with another message than the empty M_pr1.txt of the next test: here
    // the name matters, there the content.
    profile_ = dir_.Write("M.csv", "");
    EXPECT_EQ(Run(ReportKind::Ods, ReportForm::One, "x.ods"), 1);
    EXPECT_NE(errors_.str().find("no profile file"), std::string::npos) << errors_.str();
    profile_ = dir_.File("none.txt");
    EXPECT_EQ(Run(ReportKind::Ods, ReportForm::One, "x.ods"), 1);
    EXPECT_NE(errors_.str().find("is not a file"), std::string::npos) << errors_.str();
    EXPECT_FALSE(std::filesystem::exists(dir_.File("x.ods")));
}

TEST_F(ExportCommandTest, FilesWithoutProfileLinesFailAndUnreadableLinesAreCounted) {
    using hourview_test::ProfileBytes;
    using hourview_test::ProfileLine;
    using namespace std::string_literals;
    const std::string good = ProfileLine(1, "02.23", 0, 0, "1", "2");
    // The bytes are a std::string because the picture contains NUL bytes, at which a plain C
    // string would end.
    struct Case {
        const char* name;
        std::string bytes;
        int status;
        const char* error;  // what standard error says, after the file's path
    } const cases[] = {
        {"empty", "", 1, " holds no profile lines\n"},
        {"header only", ProfileBytes({}), 1, " holds no profile lines\n"},
        {"a picture", "\x89PNG\r\n\x1A\n\x00\x00\x00\rIHDR\x00\x00\x01\x00\n\xFF\xD8\xFF\xE0 JFIF"s, 1,
         " holds no profile lines (2 unreadable lines skipped)\n"},
        {"unreadable lines among good ones", ProfileBytes({good, "01.02.23 00:3", good, "}{"}), 0,
         ": 2 unreadable lines skipped, the report leaves them out\n"},
        {"one unreadable line", ProfileBytes({good, "#"}), 0,
         ": 1 unreadable line skipped, the report leaves them out\n"},
        {"good", ProfileBytes({good}), 0, nullptr},
    };
    for (const Case& c : cases) {
        profile_ = dir_.Write("M_pr1.txt", c.bytes);
        // A report left by the case before would hide that this one wrote nothing.
        std::filesystem::remove(dir_.File("r.xlsx"));
        // The whole text is compared below, so earlier messages have to go.
        errors_.str("");
        EXPECT_EQ(Run(ReportKind::Xlsx, ReportForm::One, "r.xlsx"), c.status) << c.name;
        // A null error means that nothing at all may be printed. With one unreadable line the text
        // is "hourview: ", the path, then ": 1 unreadable line skipped, the report leaves them
        // out".
        EXPECT_EQ(errors_.str(), c.error ? "hourview: " + profile_ + c.error : "") << c.name;
        EXPECT_EQ(std::filesystem::exists(dir_.File("r.xlsx")), c.status == 0) << c.name;
    }
}

}  // namespace
}  // namespace hourview
