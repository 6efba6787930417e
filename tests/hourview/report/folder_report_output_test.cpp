/*
 * Shows reports through an output that writes the bytes into a folder and then hands the saved
 * path to a document opener. A fake opener records those paths and returns a preset error, so the
 * tests can check file contents, names and failures without starting a program.
 */
#include "hourview/report/folder_report_output.h"

#include <gtest/gtest.h>

#include <vector>

#include "hourview/report/report_error.h"
#include "tests/support/temp_dir.h"

namespace hourview {
namespace {

class FakeOpener : public DocumentOpener {
  public:
    std::optional<std::string> FindProgram(ReportKind) override { return missing; }
    std::optional<std::string> Open(const std::string& path, ReportKind) override {
        opened.push_back(path);
        return open_error;
    }
    std::optional<std::string> missing;
    std::optional<std::string> open_error;
    std::vector<std::string> opened;
};

TEST(FolderReportOutputTest, SavesUnderANewNameEachTimeAndOpensIt) {
    testsupport::TempDir dir;
    FakeOpener opener;
    FolderReportOutput output(dir.path() / "reports", "m_2024-03_form1", opener);
    output.Show("first", ReportKind::Xlsx);
    output.Show("second", ReportKind::Xlsx);
    output.Show("third", ReportKind::Ods);
    EXPECT_EQ(dir.Read("reports/m_2024-03_form1.xlsx"), "first");
    // The number depends on the full file name: the second xlsx finds its name taken and becomes
    // (2), while the ods below still has a free name.
    EXPECT_EQ(dir.Read("reports/m_2024-03_form1 (2).xlsx"), "second");
    EXPECT_EQ(dir.Read("reports/m_2024-03_form1.ods"), "third");
    ASSERT_EQ(opener.opened.size(), 3u);
    EXPECT_EQ(opener.opened[1], dir.File("reports/m_2024-03_form1 (2).xlsx"));
    EXPECT_EQ(opener.opened[2], dir.File("reports/m_2024-03_form1.ods"));
}

TEST(FolderReportOutputTest, OpenFailureIsAnErrorThatNamesTheSavedFile) {
    testsupport::TempDir dir;
    FakeOpener opener;
    // Saving comes before opening, so the file must survive a failed open, and the error must
    // carry both the opener's text and the saved path.
    opener.open_error = "no viewer";
    FolderReportOutput output(dir.path(), "r", opener);
    try {
        output.Show("x", ReportKind::Xlsx);
        FAIL() << "no error";
    } catch (const ReportError& error) {
        EXPECT_NE(std::string(error.what()).find("no viewer"), std::string::npos);
        EXPECT_NE(std::string(error.what()).find(dir.File("r.xlsx")), std::string::npos);
    }
    EXPECT_EQ(dir.Read("r.xlsx"), "x");
}

TEST(FolderReportOutputTest, FolderThatCannotBeMadeIsAnError) {
    testsupport::TempDir dir;
    // A plain file stands where a parent folder is needed, so the folder cannot be created and
    // nothing may reach the opener.
    dir.Write("file", "");
    FakeOpener opener;
    FolderReportOutput output(dir.path() / "file" / "reports", "r", opener);
    EXPECT_THROW(output.Show("x", ReportKind::Ods), ReportError);
    EXPECT_TRUE(opener.opened.empty());
}

}  // namespace
}  // namespace hourview
