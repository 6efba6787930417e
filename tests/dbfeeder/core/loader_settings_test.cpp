/*
 * Checks how LoaderSettings come out of an ini file and which keys the save functions put back.
 * The file tests use a temporary folder and compare loaded fields with literals; a save is checked
 * by loading the same path again, so only what reached the file counts. The last test covers
 * InputFolderPath, which works on the text alone.
 */
#include "dbfeeder/core/loader_settings.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace dbfeeder {
namespace {

TEST(LoaderSettingsTest, MissingFileGivesTheDefaults) {
    testsupport::TempDir dir;
    const LoaderSettings s = Load_Settings(dir.File("cnf.ini"));
    EXPECT_EQ(s.dir_input, "SQL\\");
    EXPECT_EQ(s.interval, 2);
    EXPECT_EQ(s.arch_ti_4days, 0);
    EXPECT_EQ(s.days_delete_ti1min, 4);
    EXPECT_TRUE(s.can_delete_days_ti1min);
    EXPECT_EQ(s.type_database, DatabaseType::MsSqlMySql);
    EXPECT_EQ(s.skobochka1, "");
    EXPECT_EQ(s.log_size_limit_mb, 10);
}

TEST(LoaderSettingsTest, LogSizeLimitIsReadButNeverWritten) {
    testsupport::TempDir dir;
    const std::string path = dir.Write("cnf.ini", "[Log_Size_Limit_MB]\r\nLog_Size_Limit_MB=0\r\n");
    LoaderSettings s = Load_Settings(path);
    // Zero differs from the default of 10, so this value can only have come from the file.
    EXPECT_EQ(s.log_size_limit_mb, 0);
    s.log_size_limit_mb = 4;
    ASSERT_TRUE(Save_Settings(path, s));
    // The struct held 4 when it was saved, yet the file still gives 0: Save_Settings left the key
    // as it stood.
    EXPECT_EQ(Load_Settings(path).log_size_limit_mb, 0);
}

TEST(LoaderSettingsTest, ReadsEveryKeyAndWritesOnlyItsOwn) {
    testsupport::TempDir dir;
    const std::string path =
        dir.Write("cnf.ini",
                  "[Location]\r\nDirInput=D:\\In\r\n[Skobochka1]\r\nSkobochka1=[\r\n"
                  "[Skobochka2]\r\nSkobochka2=]\r\n[Timer]\r\nInterval=5\r\n"
                  "[Time]\r\nArch_TI_4days=2:30:00\r\n[Days_Delete_TI1min]\r\nDays_Delete_TI1min=7\r\n"
                  "[Can_Delete_Days_TI1min]\r\nCan_Delete_Days_TI1min=0\r\n"
                  "[Type_database]\r\nType_database=2\r\n");
    LoaderSettings s = Load_Settings(path);
    EXPECT_EQ(s.dir_input, "D:\\In");
    EXPECT_EQ(s.skobochka1, "[");
    EXPECT_EQ(s.skobochka2, "]");
    EXPECT_EQ(s.interval, 5);
    // The clock text becomes seconds: 2:30:00 gives 7200 + 1800 = 9000.
    EXPECT_EQ(s.arch_ti_4days, 2 * 3600 + 30 * 60);
    EXPECT_EQ(s.days_delete_ti1min, 7);
    EXPECT_FALSE(s.can_delete_days_ti1min);
    EXPECT_EQ(s.type_database, DatabaseType::PostgreSqlSqlite);

    s.dir_input = "In2";
    s.days_delete_ti1min = 9;
    s.interval = 99;  // not saved by the button
    ASSERT_TRUE(Save_Settings(path, s));
    // Runs after Save_Settings on the same file, so the reload below also shows that the second
    // write keeps the keys of the first.
    ASSERT_TRUE(Save_Type_database(path, DatabaseType::FirebirdYaffil));
    const LoaderSettings back = Load_Settings(path);
    EXPECT_EQ(back.dir_input, "In2");
    EXPECT_EQ(back.days_delete_ti1min, 9);
    EXPECT_EQ(back.interval, 5);
    EXPECT_EQ(back.skobochka1, "[");
    EXPECT_EQ(back.type_database, DatabaseType::FirebirdYaffil);
    ASSERT_TRUE(Save_Interval(path, 12));
    EXPECT_EQ(Load_Settings(path).interval, 12);
}

TEST(LoaderSettingsTest, InputFolderGetsOneTrailingSeparator) {
    // A backslash at the end counts as a separator and is replaced, not followed by a second one.
    EXPECT_EQ(InputFolderPath("SQL\\"), "SQL/");
    EXPECT_EQ(InputFolderPath("SQL"), "SQL/");
    EXPECT_EQ(InputFolderPath("/var/lib/in/"), "/var/lib/in/");
    EXPECT_EQ(InputFolderPath(""), "/");
}

}  // namespace
}  // namespace dbfeeder
