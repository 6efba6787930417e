// Generation time of the data page for 100 meters with 100 parameters each (10,000 rows), of the
// unfiltered page (319 rows) and of the configuration page.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "bench/web/bench_tables.h"
#include "trelmo/web/request_handler.h"

namespace {

// Keeps one set of tables and a catalogue, built in the constructor and never changed afterwards.
// Read can therefore pass plain references to the callback without a lock.
class Source final : public trelmo::TablesSource {
  public:
    Source() : tables_(benchsupport::Make_Tables(100, 100)), catalogue_(benchsupport::Make_Catalogue()) {}
    void Read(
        const std::function<void(const trelmo::Tables&, const trelmo::Catalogue&)>& read) const override {
        read(tables_, catalogue_);
    }

  private:
    trelmo::Tables tables_;
    trelmo::Catalogue catalogue_;
};

void Page(benchmark::State& state, const char* document, const char* query) {
    static const Source source;
    const trelmo::WebSite site{"/nonexistent", source};
    std::size_t bytes = 0;
    for (auto _ : state) {
        const trelmo::WebAnswer answer = trelmo::Handle_Request(document, query, site);
        bytes = answer.Content().size();
        benchmark::DoNotOptimize(answer.Content().data());
    }
    state.counters["page_bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_AllRows(benchmark::State& state) {
    Page(state, "/titek.php", "p_ti=all");
}
void BM_FirstRows(benchmark::State& state) {
    Page(state, "/", "");
}
void BM_OneMeter(benchmark::State& state) {
    // Make_Tables names the meters SET4TM1 to SET4TM100, so this filter picks one from the middle.
    Page(state, "/titek.php", "p_ti=SET4TM50");
}
void BM_Config(benchmark::State& state) {
    Page(state, "/config.php", "");
}

// The bytes of the full page sent as a static file of the web folder, for comparison.
void BM_AllRowsAsFile(benchmark::State& state) {
    static const Source source;
    std::string pattern = (std::filesystem::temp_directory_path() / "page-bench-XXXXXX").string();
    const std::filesystem::path web = ::mkdtemp(pattern.data());
    const trelmo::WebSite site{web, source};
    std::ofstream(web / "all.html", std::ios::binary)
        << trelmo::Handle_Request("/titek.php", "p_ti=all", site).Content();
    for (auto _ : state)
        benchmark::DoNotOptimize(trelmo::Handle_Request("/all.html", "", site).Content().data());
    std::filesystem::remove_all(web);
}

BENCHMARK(BM_AllRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllRowsAsFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstRows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneMeter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Config)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
