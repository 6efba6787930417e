// A backlog hand-off file of 100,000 blocks (100 meters, 20 tags each, as trelmo writes them)
// loaded by the hand-off scan, next to a plain bulk insert of the same rows in one transaction on
// the same engine. Prints the ratio of the two median rates per engine. PostgreSQL runs when the
// TRELMO_PG_* variables name a server (tools/pg_cluster).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <vector>

#include "bench/web/bench_tables.h"
#include "dbfeeder/loader/loader_scans.h"
#include "dbfeeder/loader/minute_store.h"
#include "platform/codepage/cp1251.h"
#include "tests/dbfeeder/support/test_databases.h"
#include "trelmo/handoff/handoff_block.h"

namespace {

using dbfeeder::testing::DatabaseKind;

// The block count and the layout of each block come from these two: 100 meters per pass and 20
// tags per block. With the default 1000 passes that is 100 × 1000 = 100,000 blocks.
constexpr int kMeters = 100;
constexpr int kTags = 20;

// 1000 write passes; DBFEEDER_BENCH_PASSES sets fewer for a quick look.
int Passes() {
    // An unset variable gives 1000. Text that atoi can't read gives 0, which max raises to 1, so
    // there is at least one pass and the rates never divide an empty run.
    const char* passes = std::getenv("DBFEEDER_BENCH_PASSES");
    return passes ? std::max(1, std::atoi(passes)) : 1000;
}
// Computed once at start-up from the same Passes() that sizes the file, so the rates match the
// number of blocks written.
const double kBlocks = kMeters * Passes();
constexpr int kRepetitions = 3;

// The file's bytes: write passes one minute apart, of 100 meters each.
const std::string& Backlog_File() {
    // Built on the first call and then kept, so all the benchmarks and repetitions load the same
    // bytes and none of them pays for building them inside a timed section.
    static const std::string bytes = [] {
        const trelmo::Tables tables = benchsupport::Make_Tables(kMeters, kTags);
        const trelmo::Catalogue catalogue = benchsupport::Make_Catalogue();
        const double start = *platform::EncodeDateTime({2025, 3, 5, 0, 0, 0, 0});
        std::string text;
        // Times count in days, so one pass adds 1/1440. The last default pass, 999, is stamped
        // 16:39 on the same day. Within a pass the slots run from 1 to 100, so blocks are ordered
        // by minute and then by meter.
        for (int pass = 0; pass < Passes(); ++pass)
            for (std::size_t slot = 1; slot <= kMeters; ++slot)
                text += *trelmo::Handoff_Block(tables, catalogue, slot, start + pass / 1440.0);
        return platform::Utf8ToCp1251(text);
    }();
    return bytes;
}

// Blocks per second by benchmark name, one per repetition: the disk makes single runs vary widely,
// so the ratios are taken from the medians.
std::map<std::string, std::vector<double>> rates;

// Takes a copy, so sorting leaves the stored order alone. Three runs of 8, 12 and 9 sort to 8, 9,
// 12 and index 1 gives 9. An even count would give the upper of the two middle values. The list
// must not be empty.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Everything one run needs, made anew for each iteration so that no tables or files carry over.
// Members are destroyed in reverse order, so db goes before the test database it was opened on.
struct Session {
    explicit Session(DatabaseKind kind) : fresh(kind), db(dbfeeder::MakeQtDatabase()) {}
    dbfeeder::testing::TestDatabase fresh;
    std::unique_ptr<dbfeeder::Database> db;
    testsupport::TempDir dir;
    dbfeeder::LoaderSettings settings;
    dbfeeder::LoaderState state;
    dbfeeder::NoLoaderHooks hooks;
};

// Returns false after marking the run as skipped, and the caller must then leave its loop at once.
// A skipped run never reaches Report, so it adds nothing to rates.
bool Open(benchmark::State& state, Session& session) {
    if (!session.fresh.Available()) {
        state.SkipWithError(session.fresh.SkipReason().c_str());
        return false;
    }
    if (!session.db->Open(session.fresh.ConnectionString())) {
        state.SkipWithError(session.db->LastError().text.c_str());
        return false;
    }
    return true;
}

// Hands the measured seconds to the library, which the UseManualTime registration requires, and
// keeps the rate for main. For example, 100,000 blocks in 4 s are stored as 25,000.
void Report(benchmark::State& state, const std::string& name, double seconds) {
    state.SetIterationTime(seconds);
    state.counters["blocks_per_second"] = kBlocks / seconds;
    rates[name].push_back(kBlocks / seconds);
}

void BM_HandoffScan(benchmark::State& state, DatabaseKind kind, const std::string& name) {
    for (auto _ : state) {
        Session session(kind);
        if (!Open(state, session))
            return;
        const std::filesystem::path input = session.dir.path() / "SQL";
        std::filesystem::create_directory(input);
        // The stream is a temporary, closed at the end of this statement, so the whole file is on
        // disk before the scan looks for it. Binary mode keeps the bytes unchanged.
        std::ofstream(input / "TI.TI2", std::ios::binary) << Backlog_File();
        session.settings.dir_input = input.string();
        session.settings.type_database = dbfeeder::DatabaseType::PostgreSqlSqlite;
        dbfeeder::MessageLog log(session.dir.File("error_log.log"), dbfeeder::SystemClock());
        dbfeeder::LoaderContext context{*session.db,
                                        session.settings,
                                        session.state,
                                        log,
                                        session.hooks,
                                        dbfeeder::SystemClock(),
                                        session.dir.path().string() + "/"};
        dbfeeder::LoaderScans scans(context);
        // The clock starts after the file, the log and the scan object are ready, so only
        // ScanHandoff is measured, including its reading and parsing of the file.
        const auto begin = std::chrono::steady_clock::now();
        scans.ScanHandoff();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
        // An empty folder shows that the scan took the file away. If anything remains, the run is
        // marked as failed and its time is dropped, since a partial load would look too fast.
        if (!std::filesystem::is_empty(input)) {
            state.SkipWithError("blocks were left in the folder");
            return;
        }
        Report(state, name, took.count());
    }
}

// The same rows, inserted by the same statements into tables made beforehand: in one transaction,
// or (`reconnect_every` > 0) in transactions that end where the connection is reopened, as the
// loader must every 100 inserts on these providers.
void BM_BulkInsert(benchmark::State& state, DatabaseKind kind, const std::string& name, int reconnect_every) {
    // Parsed once, outside the loop and the timing, so the bulk figure covers the inserts alone
    // while the scan's figure includes parsing.
    const dbfeeder::TI2_Contents contents = dbfeeder::Read_Ti2_File(Backlog_File(), {});
    for (auto _ : state) {
        Session session(kind);
        if (!Open(state, session))
            return;
        std::map<std::string, const dbfeeder::TI_Block*> meters;
        // emplace keeps the first block of each name and ignores later ones, so each meter gets
        // one table, shaped by its first block. The pointers stay valid because contents is not
        // changed.
        for (const dbfeeder::TI2_Item& item : contents.items)
            meters.emplace(item.block.name, &item.block);
        for (const auto& [table, block] : meters) {
            std::string sql = "CREATE TABLE " + table + " (DTa timestamp";
            for (const dbfeeder::TI_Entry* entry : dbfeeder::Column_Entries(*block))
                sql += ", " + entry->tag + " Decimal(15,2)";
            session.db->Exec(sql + ")");
        }
        const auto begin = std::chrono::steady_clock::now();
        session.db->Begin();
        int in_transaction = 0;
        for (const dbfeeder::TI2_Item& item : contents.items) {
            // The count is compared before it is raised. With 101, rows 1 to 101 see 0 to 100 and
            // go into the first transaction; row 102 sees 101 and causes the reconnect. The count
            // restarts at 1 because that row is inserted right after, so later transactions also
            // hold 101 rows.
            if (reconnect_every > 0 && in_transaction++ == reconnect_every) {
                // The commit must come before the reconnect, as an open transaction would not
                // survive the loss of its connection.
                session.db->Commit();
                dbfeeder::Reconnect(*session.db);
                session.db->Begin();
                in_transaction = 1;
            }
            // Columns, marks and params grow together and in the same order, starting with the
            // time. A block of 20 tags gives 21 of each.
            std::string columns = "DTa", marks = "?";
            std::vector<dbfeeder::SqlValue> params = {dbfeeder::Dialect::DateParam(item.block.time)};
            for (const dbfeeder::TI_Entry& entry : item.block.entries) {
                columns += ", " + entry.tag;
                marks += ", ?";
                params.push_back(*dbfeeder::Bound_Value(entry));
            }
            if (!session.db->Exec(
                    "INSERT INTO " + item.block.name + " (" + columns + ") VALUES (" + marks + ")", params)) {
                state.SkipWithError(session.db->LastError().text.c_str());
                return;
            }
        }
        // The last commit is inside the timed section, so the cost of making the rows durable
        // counts.
        session.db->Commit();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
        Report(state, name, took.count());
    }
}

// The last string passed to each benchmark is its key in rates, and main looks up exactly these
// keys. One iteration per repetition means one stored rate per repetition.
void Register(DatabaseKind kind, const std::string& engine) {
    benchmark::RegisterBenchmark(("HandoffScan/" + engine).c_str(), BM_HandoffScan, kind, "scan/" + engine)
        ->Iterations(1)
        ->Repetitions(kRepetitions)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    // Zero means a single transaction; 101 selects the reconnecting variant. Here the key is the
    // same as the displayed name.
    for (const int reconnect_every : {0, 101}) {
        const std::string variant = reconnect_every ? "BulkInsertReconnecting/" : "BulkInsert/";
        benchmark::RegisterBenchmark((variant + engine).c_str(), BM_BulkInsert, kind, variant + engine,
                                     reconnect_every)
            ->Iterations(1)
            ->Repetitions(kRepetitions)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    dbfeeder::testing::EnsureQtApplication();
    // Registration has to come before RunSpecifiedBenchmarks, which runs only what is registered
    // by then.
    Register(DatabaseKind::Sqlite, "SQLite");
    Register(DatabaseKind::PostgreSql, "PostgreSQL");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const std::string engine : {"SQLite", "PostgreSQL"}) {
        const auto scan = rates.find("scan/" + engine);
        const auto bulk = rates.find("BulkInsert/" + engine);
        const auto floor = rates.find("BulkInsertReconnecting/" + engine);
        // An engine is left out unless all three series have results, as when its server is not
        // available or a command-line filter dropped one of them.
        if (scan == rates.end() || bulk == rates.end() || floor == rates.end())
            continue;
        const double scan_rate = Median(scan->second);
        const double bulk_rate = Median(bulk->second);
        const double floor_rate = Median(floor->second);
        // A ratio above 1 means the scan was faster than the insert it is compared with.
        std::cout << engine << " (medians of " << kRepetitions << " runs): hand-off scan "
                  << static_cast<long>(scan_rate) << " blocks/s; bulk insert " << static_cast<long>(bulk_rate)
                  << " blocks/s, ratio " << scan_rate / bulk_rate
                  << "; bulk insert reconnecting every 101 rows " << static_cast<long>(floor_rate)
                  << " blocks/s, ratio " << scan_rate / floor_rate << "\n";
    }
    return 0;
}
