/*
 * Checks how viewer settings move between the settings file and a ViewerSettings value, and how
 * the paths built from them resolve against the program folder. The file cases work in a fresh
 * temporary folder, so a load sees just what the test wrote or saved there before. The tree root
 * is worked out from the path text alone, with a folder that need not exist, while a template
 * counts only when its file is on disk.
 */
#include "hourview/table/viewer_settings.h"

#include <gtest/gtest.h>

#include "platform/codepage/cp1251.h"
#include "tests/support/temp_dir.h"

namespace hourview {
namespace {

TEST(ViewerSettingsTest, MissingFileGivesTheDefaults) {
    testsupport::TempDir dir;
    const ViewerSettings s = LoadViewerSettings(dir.path());
    EXPECT_EQ(s.FileName, "Power.csv");
    EXPECT_EQ(s.dir, "");
    EXPECT_EQ(s.Kol_Points, 120);
    EXPECT_EQ(s.E_Shapka_Table, "");
    EXPECT_EQ(s.Shablon, "");
    EXPECT_EQ(s.Shablon2, "");
    EXPECT_FALSE(s.Vich);
    EXPECT_EQ(s.reports, "reports");
}

TEST(ViewerSettingsTest, SavesEveryKeyInItsSectionAndKeepsOtherLines) {
    testsupport::TempDir dir;
    // The foreign section and the comment are there first, so a save that rewrote the file from
    // scratch would lose them and fail below.
    dir.Write(kSettingsFile, "; comment\r\n[other]\r\nkey=1\r\n");
    ViewerSettings s;
    s.FileName = "a.csv";
    s.dir = "profils";
    s.Kol_Points = 7;
    s.E_Shapka_Table = "Дата;Время;Энергия";
    s.Shablon = "t1.xlsx";
    s.Shablon2 = "t2.xlsx";
    s.Vich = true;
    s.reports = "/srv/reports";
    ASSERT_TRUE(SaveViewerSettings(s, dir.path()));

    // The file holds CP1251 bytes and the literals here are UTF-8, so the text is converted before
    // the search.
    const std::string text = platform::Cp1251ToUtf8(dir.Read(kSettingsFile));
    // Searching with the line end attached catches a value with extra text behind it. The order of
    // the lines is not checked.
    for (const char* line :
         {"[csv]", "FileName=a.csv", "dir=profils", "[Kol_Points]", "Kol_Points=7", "[E_Shapka_Table]",
          "E_Shapka_Table=Дата;Время;Энергия", "[Shablon]", "Shablon=t1.xlsx", "[Shablon2]",
          "Shablon2=t2.xlsx", "[Vich]", "Vich=1", "; comment", "key=1"})
        EXPECT_NE(text.find(std::string(line) + "\r\n"), std::string::npos) << line;

    const ViewerSettings back = LoadViewerSettings(dir.path());
    EXPECT_EQ(back.E_Shapka_Table, s.E_Shapka_Table);
    EXPECT_EQ(back.Kol_Points, 7);
    EXPECT_TRUE(back.Vich);
    EXPECT_EQ(back.reports, "/srv/reports");
}

TEST(ViewerSettingsTest, TreeRootIsTheProgramFolderAnAbsoluteDirOrADirBelowTheFolder) {
    const std::filesystem::path folder = "/opt/hourview";
    ViewerSettings s;
    EXPECT_EQ(TreeRoot(s, folder), folder);
    s.dir = "/data/profils";
    EXPECT_EQ(TreeRoot(s, folder), "/data/profils");
    s.dir = "profils";
    EXPECT_EQ(TreeRoot(s, folder), "/opt/hourview/profils");
    // Outside Windows a backslash is an ordinary character in a name, so without conversion this
    // would be one folder called "profils\2024".
    s.dir = "profils\\2024";  // carried over from Windows
    EXPECT_EQ(TreeRoot(s, folder), "/opt/hourview/profils/2024");
    EXPECT_EQ(ReportsFolder(ViewerSettings(), folder), "/opt/hourview/reports");
}

TEST(ViewerSettingsTest, TemplatesAreExistingFilesBelowTheProgramFolder) {
    testsupport::TempDir dir;
    dir.Write("form1.xlsx", "x");
    std::filesystem::create_directory(dir.path() / "sub");
    EXPECT_EQ(TemplateFile("form1.xlsx", dir.path()), std::filesystem::path(dir.File("form1.xlsx")));
    // An absolute path still means a file below the folder.
    ASSERT_TRUE(TemplateFile("/form1.xlsx", dir.path()));
    // equivalent() compares the files themselves, because the returned path may be spelled
    // differently from the expected one.
    EXPECT_TRUE(
        std::filesystem::equivalent(*TemplateFile("/form1.xlsx", dir.path()), dir.File("form1.xlsx")));
    // The full path of the real file is again taken as lying below the folder, where nothing has
    // that long path.
    EXPECT_FALSE(TemplateFile(dir.File("form1.xlsx"), dir.path()));
    EXPECT_FALSE(TemplateFile("", dir.path()));
    EXPECT_FALSE(TemplateFile("sub", dir.path()));
    EXPECT_FALSE(TemplateFile("missing.xlsx", dir.path()));
}

}  // namespace
}  // namespace hourview
