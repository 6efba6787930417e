// dbfeeder --headless as a service runs it: a folder of its own, files dropped into its input
// folder, and SIGTERM at the end.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "dbfeeder/db/database.h"
#include "platform/codepage/cp1251.h"
#include "tests/dbfeeder/support/test_databases.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

namespace dbfeeder {
namespace {

using std::chrono::seconds;
using ::testing::HasSubstr;
using ::testing::Not;

// The limit given to every wait below, for a log line, a file or the end of a process. It bounds
// how long a failing test can hang.
const seconds kPatience{30};

// Without TRELMO_BIN_DIR the path becomes "./dbfeeder", so a run by hand has to start in the
// folder that holds the program.
std::string Bin(const std::string& program) {
    const char* bin = std::getenv("TRELMO_BIN_DIR");
    return std::string(bin != nullptr ? bin : ".") + "/" + program;
}

// One loader process on a test's folder. What it did is read back from the files in that folder,
// while its exit code and console output come through Process().
class HeadlessFeeder {
  public:
    explicit HeadlessFeeder(const testsupport::TempDir& dir)
        : dir_(dir),
          process_({Bin("dbfeeder"), "--headless", "--dir", dir.path().string()},
                   testsupport::Stderr::ToStdout) {}

    // The log holds CP1251 bytes. Converting them to UTF-8 lets the Russian literals of this file
    // be searched in it as they stand.
    std::string Log() const { return platform::Cp1251ToUtf8(dir_.Read("error_log.log")); }
    // Reads the whole log again at each check and returns false when the time is up, which is why
    // callers print Log() on failure.
    bool WaitForLog(const std::string& text) const {
        return testsupport::WaitUntil([&] { return Log().find(text) != std::string::npos; }, kPatience);
    }
    testsupport::ChildProcess& Process() { return process_; }

  private:
    // Only a reference: the TempDir has to be declared before the feeder, so that it is destroyed
    // after it.
    const testsupport::TempDir& dir_;
    testsupport::ChildProcess process_;
};

TEST(DbfeederHeadlessTest, MissingConnectionFileGetsTheEmbeddedDatabaseAndStopsOnSigterm) {
    testsupport::TempDir dir;
    HeadlessFeeder feeder(dir);
    ASSERT_TRUE(feeder.Process().Started());
    const std::string cfg = dir.File("DB_Put.cfg");
    // The log line comes first because the settings file, read and checked further down, exists
    // only once the loader has written it.
    ASSERT_TRUE(feeder.WaitForLog("Записан файл")) << feeder.Log();
    // The connection opens right after the file is written.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return std::filesystem::exists(dir.File("dbfeeder.sqlite")); },
                                       kPatience));
    const std::string log = feeder.Log();
    // The closing CRLF pins the full path to the end of the log line, so a shortened path or extra
    // text after it fails.
    EXPECT_THAT(log, HasSubstr(" Не найден файл " + cfg + "\r\n"));
    EXPECT_THAT(log, HasSubstr(" Не найден файл настройси связи с базой данных " + cfg + "\r\n"));
    EXPECT_EQ(dir.Read("DB_Put.cfg"), "Provider=SQLite;Data Source=dbfeeder.sqlite\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(cfg.c_str(), &info), 0);
    // The mask drops the file type bits. Read and write for the owner alone matter because this
    // file can hold a database password, as in the next test.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_THAT(log, Not(HasSubstr("Не соединился с БД при запуске")));

    // A zero exit code means the loader ended in an orderly way; a process killed by the signal
    // would not report it.
    EXPECT_EQ(feeder.Process().Terminate(kPatience), 0);
}

TEST(DbfeederHeadlessTest, UnreachableServerIsLoggedAndRetriedWithoutEndingTheProgram) {
    testsupport::TempDir dir;
    // With an interval of one second the timer's own connection attempt comes well within the
    // waiting time.
    dir.Write("cnf.ini", "[Timer]\r\nInterval=1\r\n");
    // A port nothing listens on; the password must never reach the log.
    dir.Write(
        "DB_Put.cfg",
        "Provider=PostgreSQL;Data Source=127.0.0.1:1;User ID=u;Password=TopSecret7;Initial Catalog=x\r\n");
    HeadlessFeeder feeder(dir);
    // The checks after this wait expect both the failure at start and the one from the timer to be
    // in the log by the time this line appears.
    ASSERT_TRUE(feeder.WaitForLog("Запросы не выполняются, т.к. нет соединения")) << feeder.Log();
    const std::string log = feeder.Log();
    EXPECT_THAT(log, HasSubstr("Не соединился с БД при запуске"));
    EXPECT_THAT(log, HasSubstr("Ошибка Cоединения из таймера "));
    EXPECT_THAT(log, Not(HasSubstr("TopSecret7")));
    // Asked before Terminate, since only a process still alive here shows that failed connections
    // do not end the program.
    EXPECT_TRUE(feeder.Process().Running());
    EXPECT_EQ(feeder.Process().Terminate(kPatience), 0);
    // The console is a second way out for the password, so standard output and standard error are
    // searched as well as the log file.
    EXPECT_THAT(feeder.Process().ReadAll(kPatience), Not(HasSubstr("TopSecret7")));
}

TEST(DbfeederHeadlessTest, SecondLoaderOnTheSameFolderSaysSoAndEnds) {
    testsupport::TempDir dir;
    dir.Write("DB_Put.cfg", "Provider=SQLite;Data Source=dbfeeder.sqlite\r\n");
    HeadlessFeeder first(dir);
    // The database file is the sign that the first loader is up. Started together, either of the
    // two could win the folder.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return std::filesystem::exists(dir.File("dbfeeder.sqlite")); },
                                       kPatience));
    testsupport::ChildProcess second({Bin("dbfeeder"), "--headless", "--dir", dir.path().string()},
                                     testsupport::Stderr::ToStdout);
    // No signal is sent to the second loader: it has to end by itself, with code 1, while the
    // first one runs on.
    EXPECT_EQ(second.Wait(kPatience), 1);
    EXPECT_THAT(second.ReadAll(kPatience), HasSubstr("another dbfeeder already runs in"));
    EXPECT_TRUE(first.Process().Running());
    EXPECT_EQ(first.Process().Terminate(kPatience), 0);
}

// A loader folder polling its input folder every second, connected to `connection_string`.
void Prepare_Folder(const testsupport::TempDir& dir, const std::string& connection_string) {
    std::filesystem::create_directory(dir.File("SQL"));
    dir.Write("cnf.ini", "[Timer]\r\nInterval=1\r\n[Type_database]\r\nType_database=2\r\n");
    dir.Write("DB_Put.cfg", connection_string + "\r\n");
}

// A hand-off file from trelmo reaches the one-minute table of its meter.
class DbfeederLoadTest : public ::testing::TestWithParam<testing::DatabaseKind> {};

TEST_P(DbfeederLoadTest, HandoffFileIsStoredAndDeleted) {
    testing::TestDatabase fresh(GetParam());
    // GTEST_SKIP leaves the test at once, so a database kind that cannot be reached here counts as
    // skipped and not as failed.
    if (!fresh.Available())
        GTEST_SKIP() << fresh.SkipReason();
    testsupport::TempDir dir;
    Prepare_Folder(dir, fresh.ConnectionString());
    // A block is the table name, the number of entries, the time, then three lines per entry. Here
    // 3 announces Psum (230.45, 0), Ia (NULL, 0) and error (1, 0).
    dir.Write("SQL/TI.TI2",
              "TI1min_M1\r\n3\r\n05.03.2025 "
              "14:07:00\r\nPsum\r\n230.45\r\n0\r\nIa\r\nNULL\r\n0\r\nerror\r\n1\r\n0\r\n");
    HeadlessFeeder feeder(dir);
    // The loader deletes the file when it is done with it, so its absence is the signal that the
    // row can be looked for.
    ASSERT_TRUE(
        testsupport::WaitUntil([&] { return !std::filesystem::exists(dir.File("SQL/TI.TI2")); }, kPatience))
        << feeder.Log();
    EXPECT_EQ(feeder.Process().Terminate(kPatience), 0);

    const std::unique_ptr<Database> db = MakeQtDatabase();
    ASSERT_TRUE(db->Open(fresh.ConnectionString()));
    std::vector<SqlRow> rows;
    ASSERT_TRUE(db->Exec("SELECT DTa, Psum, Ia FROM TI1min_M1", {}, &rows)) << db->LastError().text << "\n"
                                                                            << feeder.Log();
    ASSERT_EQ(rows.size(), 1u);
    // The day-first time of the file, 05.03.2025, is expected back with the year first.
    EXPECT_EQ(std::get<std::string>(rows[0][0]), "2025-03-05 14:07:00");
    EXPECT_DOUBLE_EQ(std::get<double>(rows[0][1]), 230.45);
    // The word NULL has to arrive as a database null, not as text or zero.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(rows[0][2]));
}

// Rows of a one-minute table and how many of their times differ; -1 while it cannot be read.
std::pair<long long, long long> Count_Rows(const std::string& connection_string, const std::string& table) {
    // Each call opens a connection of its own, so it counts what the loader has committed and not
    // what it still holds in an open transaction.
    const std::unique_ptr<Database> db = MakeQtDatabase();
    std::vector<SqlRow> rows;
    // A table that does not exist yet makes Exec fail, which gives -1 and lets callers simply ask
    // again.
    if (!db->Open(connection_string) ||
        !db->Exec("SELECT COUNT(*), COUNT(DISTINCT DTa) FROM " + table, {}, &rows) || rows.size() != 1)
        return {-1, -1};
    // A count is accepted as an integer or as text; a value of another type counts as unreadable.
    const auto number = [](const SqlValue& v) {
        if (const auto* i = std::get_if<long long>(&v))
            return *i;
        if (const auto* s = std::get_if<std::string>(&v))
            return std::stoll(*s);
        return -1LL;
    };
    return {number(rows[0][0]), number(rows[0][1])};
}

// A backlog file stored in transactions, the loader SIGKILLed at random moments while it stores
// it (also between the last commit and the file's deletion): after a last run every block is in
// its table exactly once.
TEST_P(DbfeederLoadTest, KilledLoaderStoresEveryBlockOnce) {
    testing::TestDatabase fresh(GetParam());
    if (!fresh.Available())
        GTEST_SKIP() << fresh.SkipReason();
    testsupport::TempDir dir;
    Prepare_Folder(dir, fresh.ConnectionString());
    constexpr long long kBlocks = 60000;  // twelve transactions of 5000
    std::string text;
    for (long long i = 0; i < kBlocks; ++i) {
        char block[160];
        // One block per second gives each block its own time: block 3661 is 01.01.2025 01:01:01
        // and the last one, 59999, is 16:39:59 of the same day. Counting distinct times therefore
        // counts distinct blocks.
        std::snprintf(block, sizeof block,
                      "TI1min_K\r\n2\r\n%02lld.01.2025 "
                      "%02lld:%02lld:%02lld\r\nPsum\r\n%lld.00\r\n0\r\nerror\r\n0\r\n0\r\n",
                      1 + i / 86400, i / 3600 % 24, i / 60 % 60, i % 60, i);
        text += block;
    }
    dir.Write("SQL/TI.TI2", text);
    // The seed differs from run to run, and the trace prints it on failure so that the delays can
    // be drawn again.
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The most rows counted after earlier kills. A run has to get beyond it before it is killed,
    // so each run makes progress. The -1 of an unreadable table never passes for progress.
    long long seen = 0;
    for (int kill = 0; kill < 3 && std::filesystem::exists(dir.File("SQL/TI.TI2")); ++kill) {
        HeadlessFeeder feeder(dir);
        // Once this run has committed rows, somewhere inside a later transaction or past the end.
        ASSERT_TRUE(testsupport::WaitUntil(
            [&] {
                return Count_Rows(fresh.ConnectionString(), "TI1min_K").first > seen ||
                       !std::filesystem::exists(dir.File("SQL/TI.TI2"));
            },
            kPatience))
            << feeder.Log();
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 200)(random)));
        // SIGKILL cannot be caught, so the loader gets no chance to commit, roll back or tidy up.
        feeder.Process().Signal(SIGKILL);
        // The process has to be gone before the rows are counted and the next loader starts on the
        // same folder.
        feeder.Process().Wait(kPatience);
        seen = std::max(seen, Count_Rows(fresh.ConnectionString(), "TI1min_K").first);
    }
    // When the file went before the last kill, nothing is left to store and the counts are checked
    // directly.
    if (std::filesystem::exists(dir.File("SQL/TI.TI2"))) {
        HeadlessFeeder feeder(dir);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return !std::filesystem::exists(dir.File("SQL/TI.TI2")); },
                                           kPatience))
            << feeder.Log();
        EXPECT_EQ(feeder.Process().Terminate(kPatience), 0);
    }
    // Both numbers are needed. If 5000 blocks were stored twice there would be 65000 rows but
    // 60000 distinct times; lost blocks would lower the distinct count.
    const auto [rows, distinct] = Count_Rows(fresh.ConnectionString(), "TI1min_K");
    EXPECT_EQ(rows, kBlocks);
    EXPECT_EQ(distinct, kBlocks);
    std::printf("kill test (%s): %lld rows, %lld duplicates, %lld lost\n",
                GetParam() == testing::DatabaseKind::Sqlite ? "SQLite" : "PostgreSQL", rows, rows - distinct,
                kBlocks - distinct);
}

INSTANTIATE_TEST_SUITE_P(Both, DbfeederLoadTest, testing::AllDatabaseKinds(), testing::DatabaseKindName);

}  // namespace
}  // namespace dbfeeder
