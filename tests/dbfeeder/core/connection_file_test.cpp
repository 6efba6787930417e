/*
 * Checks that the connection text is the first line of the file, decoded from Windows-1251, and
 * that saving it ends the line with CR LF and leaves mode 0600.
 */
#include "dbfeeder/core/connection_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/temp_dir.h"

namespace dbfeeder {
namespace {

mode_t Mode(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

TEST(ConnectionFileTest, MissingEmptyAndFirstLineOnly) {
    testsupport::TempDir dir;
    // A missing file and an empty one must stay distinct: the first gives no value, the second an
    // empty text.
    EXPECT_FALSE(Load_DB_Put(dir.File("DB_Put.cfg")));
    EXPECT_EQ(Load_DB_Put(dir.Write("empty.cfg", "")), "");
    EXPECT_EQ(Load_DB_Put(
                  dir.Write("two.cfg", "Provider=SQLite;Data Source=\xE1\xE0\xE7\xE0.sqlite\r\nignored\r\n")),
              "Provider=SQLite;Data Source=база.sqlite");
}

TEST(ConnectionFileTest, WrittenForTheOwnerOnly) {
    testsupport::TempDir dir;
    const std::string path = dir.File("DB_Put.cfg");
    ASSERT_TRUE(Save_DB_Put(path, "Provider=PostgreSQL;Password=secret"));
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_EQ(dir.Read("DB_Put.cfg"), "Provider=PostgreSQL;Password=secret\r\n");

    ::chmod(path.c_str(), 0644);
    // The file now has mode 0644, so a save that merely kept the mode of the file it replaces
    // would fail the next check.
    ASSERT_TRUE(Save_DB_Put(path, "Provider=SQLite;Data Source=b.sqlite"));
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_EQ(Load_DB_Put(path), "Provider=SQLite;Data Source=b.sqlite");
}

}  // namespace
}  // namespace dbfeeder
