// A backlog hand-off file of 100,000 blocks (100 meters, 20 tags each, as trelmo writes them)
// loaded by the hand-off scan, next to the engine's own bulk loader taking the same rows into the
// same table shape: `psql \copy` for PostgreSQL, `sqlite3 .import` for SQLite (into a database in
// WAL mode, as the loader keeps its file). Prints each ratio of the median rates. The scan runs
// into the tables the loader made from one earlier block per meter, as the peer's tables are made
// beforehand, and into a fresh database, where it also creates the tables and the "TI" rows.
// PostgreSQL runs when the TRELMO_PG_* variables name a server (tools/pg_cluster).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <vector>

#include "bench/web/bench_tables.h"
#include "dbfeeder/db/connection_string.h"
#include "dbfeeder/db/host_port.h"
#include "dbfeeder/loader/loader_scans.h"
#include "dbfeeder/loader/minute_store.h"
#include "platform/codepage/cp1251.h"
#include "tests/dbfeeder/support/test_databases.h"
#include "tests/support/child_process.h"
#include "trelmo/handoff/handoff_block.h"

namespace {

using dbfeeder::testing::DatabaseKind;

constexpr int kMeters = 100;
constexpr int kTags = 20;
constexpr std::chrono::minutes kPatience{5};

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

// Write passes one minute apart, of 100 meters each, from `start` on, as the file's bytes.
std::string Handoff_Bytes(double start, int passes) {
    const trelmo::Tables tables = benchsupport::Make_Tables(kMeters, kTags);
    const trelmo::Catalogue catalogue = benchsupport::Make_Catalogue();
    std::string text;
    for (int pass = 0; pass < passes; ++pass)
        for (std::size_t slot = 1; slot <= kMeters; ++slot)
            text += *trelmo::Handoff_Block(tables, catalogue, slot, start + pass / 1440.0);
    return platform::Utf8ToCp1251(text);
}

const double kStart = *platform::EncodeDateTime({2025, 3, 5, 0, 0, 0, 0});

const std::string& Backlog_File() {
    static const std::string bytes = Handoff_Bytes(kStart, Passes());
    return bytes;
}

// One block per meter, a day before the backlog: the loader makes the tables from it.
const std::string& First_Blocks() {
    static const std::string bytes = Handoff_Bytes(kStart - 1, 1);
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

// Runs the hand-off scan over `bytes` as the input folder's "TI.TI2"; its time, or empty when
// blocks were left.
std::optional<double> Scan(Session& session, const std::string& bytes) {
    const std::filesystem::path input = session.dir.path() / "SQL";
    std::filesystem::create_directories(input);
    std::ofstream(input / "TI.TI2", std::ios::binary) << bytes;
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
    const auto begin = std::chrono::steady_clock::now();
    scans.ScanHandoff();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
    if (!std::filesystem::is_empty(input))
        return std::nullopt;
    return took.count();
}

void BM_HandoffScan(benchmark::State& state, DatabaseKind kind, const std::string& name, bool tables_made) {
    for (auto _ : state) {
        Session session(kind);
        if (!Open(state, session))
            return;
        if (tables_made && !Scan(session, First_Blocks())) {
            state.SkipWithError("the first blocks were left in the folder");
            return;
        }
        const std::optional<double> took = Scan(session, Backlog_File());
        if (!took) {
            state.SkipWithError("blocks were left in the folder");
            return;
        }
        Report(state, name, *took);
    }
}

// The backlog's rows as CSV, one file per table, and the tables' columns in the same order.
struct CsvTables {
    std::map<std::string, std::vector<std::string>> columns;  // by table
    std::map<std::string, std::string> rows;                  // the CSV text by table
};

const CsvTables& Csv_Tables() {
    static const CsvTables tables = [] {
        CsvTables out;
        const dbfeeder::TI2_Contents contents = dbfeeder::Read_Ti2_File(Backlog_File(), {});
        for (const dbfeeder::TI2_Item& item : contents.items) {
            const std::vector<const dbfeeder::TI_Entry*> entries = dbfeeder::Column_Entries(item.block);
            if (!out.columns.count(item.block.name)) {
                std::vector<std::string>& columns = out.columns[item.block.name];
                columns.push_back("DTa");
                for (const dbfeeder::TI_Entry* entry : entries)
                    columns.push_back(entry->tag);
            }
            std::string& text = out.rows[item.block.name];
            text += std::get<std::string>(dbfeeder::Dialect::DateParam(item.block.time));
            for (const dbfeeder::TI_Entry* entry : entries) {
                text += ',';
                // An empty field: NULL for COPY; sqlite3 has no NULL in CSV and stores ''.
                const std::optional<dbfeeder::SqlValue> value = dbfeeder::Bound_Value(*entry);
                if (const auto* number = value ? std::get_if<double>(&*value) : nullptr) {
                    char digits[32];
                    text.append(digits, std::to_chars(digits, digits + sizeof digits, *number).ptr);
                }
            }
            text += '\n';
        }
        return out;
    }();
    return tables;
}

// The engine's own loader on the same rows: the tables are made and the CSV files written first,
// then the tool runs timed, one import per table.
void BM_Peer(benchmark::State& state, DatabaseKind kind, const std::string& name) {
    const CsvTables& tables = Csv_Tables();
    for (auto _ : state) {
        Session session(kind);
        if (!Open(state, session))
            return;
        const dbfeeder::ConnectionString ado =
            dbfeeder::ConnectionString::Parse(session.fresh.ConnectionString());
        std::string script =
            kind == DatabaseKind::Sqlite ? ".mode csv\n" : "SET search_path TO " + ado.Get("Schema") + ";\n";
        for (const auto& [table, columns] : tables.columns) {
            std::string create = "CREATE TABLE " + table + " (DTa timestamp";
            std::string names = "DTa";
            for (std::size_t i = 1; i < columns.size(); ++i) {
                create += ", " + columns[i] + " Decimal(15,2)";
                names += ", " + columns[i];
            }
            session.db->Exec(create + ")");
            const std::string csv = session.dir.File(table + ".csv");
            std::ofstream(csv, std::ios::binary) << tables.rows.at(table);
            script += kind == DatabaseKind::Sqlite
                          ? ".import " + csv + " " + table + "\n"
                          : "\\copy " + table + " (" + names + ") FROM '" + csv + "' WITH (FORMAT csv)\n";
        }
        std::vector<std::string> argv;
        if (kind == DatabaseKind::Sqlite) {
            session.db->Exec("PRAGMA journal_mode=WAL");
            session.db->Close();
            argv = {"/usr/bin/sqlite3", "-batch", ado.Get("Data Source"),
                    ".read " + session.dir.File("script")};
        } else {
            const std::optional<dbfeeder::HostPort> server = dbfeeder::SplitHostPort(ado.Get("Data Source"));
            // The password reaches psql through its environment, never its command line.
            ::setenv("PGPASSWORD", ado.Get("Password").c_str(), 1);
            argv = {"/usr/bin/psql",
                    "-X",
                    "-q",
                    "-v",
                    "ON_ERROR_STOP=1",
                    "-h",
                    server->host,
                    "-p",
                    std::to_string(server->port),
                    "-U",
                    ado.Get("User ID"),
                    "-d",
                    ado.Get("Initial Catalog"),
                    "-f",
                    session.dir.File("script")};
        }
        session.dir.Write("script", script);
        if (!std::filesystem::exists(argv[0])) {
            state.SkipWithError((argv[0] + " is not installed").c_str());
            return;
        }
        const auto begin = std::chrono::steady_clock::now();
        testsupport::ChildProcess tool(argv, testsupport::Stderr::ToStdout);
        const std::string output = tool.ReadAll(kPatience);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
        if (tool.Wait(kPatience) != 0 || !output.empty()) {
            state.SkipWithError((argv[0] + " failed: " + output).c_str());
            return;
        }
        Report(state, name, took.count());
    }
}

void Register(DatabaseKind kind, const std::string& engine) {
    const auto timed = [](benchmark::internal::Benchmark* benchmark) {
        benchmark->Iterations(1)->Repetitions(kRepetitions)->UseManualTime()->Unit(benchmark::kSecond);
    };
    timed(benchmark::RegisterBenchmark(("HandoffScan/" + engine).c_str(), BM_HandoffScan, kind,
                                       "scan/" + engine, true));
    timed(benchmark::RegisterBenchmark(("HandoffScanNewTables/" + engine).c_str(), BM_HandoffScan, kind,
                                       "new/" + engine, false));
    timed(benchmark::RegisterBenchmark(
        ((kind == DatabaseKind::Sqlite ? "SqliteImport/" : "PsqlCopy/") + engine).c_str(), BM_Peer, kind,
        "peer/" + engine));
}

}  // namespace

int main(int argc, char** argv) {
    dbfeeder::testing::EnsureQtApplication();
    Register(DatabaseKind::Sqlite, "SQLite");
    Register(DatabaseKind::PostgreSql, "PostgreSQL");
    // The runs of the scan and of its peer alternate, so that both meet the same load of the
    // machine; a flag given on the command line still decides.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const std::string engine : {"SQLite", "PostgreSQL"}) {
        const auto scan = rates.find("scan/" + engine);
        const auto fresh = rates.find("new/" + engine);
        const auto peer = rates.find("peer/" + engine);
        if (scan == rates.end() || fresh == rates.end() || peer == rates.end())
            continue;
        const double scan_rate = Median(scan->second);
        const double fresh_rate = Median(fresh->second);
        const double peer_rate = Median(peer->second);
        std::cout << engine << " (medians of " << kRepetitions << " runs, rows/s): hand-off scan "
                  << static_cast<long>(scan_rate) << ", "
                  << (engine == "SQLite" ? "sqlite3 .import " : "psql \\copy ")
                  << static_cast<long>(peer_rate) << ", ratio " << scan_rate / peer_rate
                  << "; into a new database (tables made by the scan) " << static_cast<long>(fresh_rate)
                  << ", ratio " << fresh_rate / peer_rate << "\n";
    }
    return 0;
}
