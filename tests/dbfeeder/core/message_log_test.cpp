/*
 * Checks the loader's message log, which keeps recent lines in memory for the window and appends
 * to a file. The two outputs stamp the same message differently, and both take the time from the
 * fixture's settable clock.
 */
#include <gmock/gmock.h>
#include <unistd.h>

#include <filesystem>

#include "tests/dbfeeder/core/loader_fixture.h"

namespace dbfeeder {
namespace {

using MessageLogTest = LoaderFixture;

// After 31 messages the window has dropped "m1", while the file still begins with it. The window
// puts the stamp after the text; the file puts it first, with colons in the date.
TEST_F(MessageLogTest, WindowKeepsTheNewestThirtyAndTheFileKeepsAll) {
    for (int i = 1; i <= 31; ++i)
        log.Log("m" + std::to_string(i));
    ASSERT_EQ(log.Lines().size(), 30u);
    EXPECT_EQ(log.Lines().front(), "m2 05.03.2025 14:07:09");
    EXPECT_EQ(log.Lines().back(), "m31 05.03.2025 14:07:09");
    const std::string file = dir.Read("error_log.log");
    EXPECT_EQ(file.rfind("05:03:2025 14:07:09.000 m1\r\n", 0), 0u);
    EXPECT_NE(file.find("05:03:2025 14:07:09.000 m31\r\n"), std::string::npos);
}

// The six Cyrillic letters take one byte each in the file, not the two they have in UTF-8, and 42
// milliseconds are padded to 042.
TEST_F(MessageLogTest, FileStampHasMillisecondsAndTextIsCp1251) {
    now = LocalTime(2026, 12, 14, 9, 5, 3, 42);
    log.Log("Ошибка");
    EXPECT_EQ(dir.Read("error_log.log"), "14:12:2026 09:05:03.042 \xCE\xF8\xE8\xE1\xEA\xE0\r\n");
}

TEST_F(MessageLogTest, DatabaseErrorGivesTwoMessages) {
    log.LogDbError({-2147467259, "gone", "dbfeeder QPSQL"});
    EXPECT_THAT(Messages(), ::testing::ElementsAre(". Kод: -2147467259. gone", ".  dbfeeder QPSQL"));
}

TEST_F(MessageLogTest, HousekeepingDeletesTheFileFromBlock55001On) {
    const std::string path = dir.File("error_log.log");
    // The limit is 55001 * 128 = 7040128 bytes: one byte less keeps the file, the exact size
    // deletes it.
    for (const long long size : {55001LL * 128 - 1, 55001LL * 128}) {
        log.Log("x");
        // truncate also lengthens a file, which gives the wanted size without writing megabytes,
        // but the file must exist, hence the message logged first.
        ASSERT_EQ(::truncate(path.c_str(), size), 0);
        log.Housekeep();
        EXPECT_EQ(std::filesystem::exists(path), size < 55001LL * 128) << size;
    }
}

}  // namespace
}  // namespace dbfeeder
