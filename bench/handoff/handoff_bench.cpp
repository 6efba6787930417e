// One hand-off write pass for 1000 meters with 100 parameters each: 1000 blocks appended and 1000
// publish attempts, in a fresh folder each time.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "bench/web/bench_tables.h"
#include "trelmo/handoff/handoff_block.h"
#include "trelmo/handoff/handoff_queue.h"

namespace {

void BM_WritePass(benchmark::State& state) {
    const trelmo::Tables tables = benchsupport::Make_Tables(1000, 100);
    const trelmo::Catalogue catalogue = benchsupport::Make_Catalogue();
    std::string pattern = (std::filesystem::temp_directory_path() / "handoff-bench-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so the pattern has to be a modifiable
    // string, not a literal.
    const std::filesystem::path dir = ::mkdtemp(pattern.data());
    const double now = 45721.5;
    std::uintmax_t bytes = 0;
    trelmo::HandoffQueue queue(dir);
    for (auto _ : state) {
        const trelmo::HandoffWrite result = queue.Timer_arch_ToDB(tables, catalogue, now);
        // The clock stops here, so only the write call is measured; the error check, the size
        // lookup and the clean-up stay out of the time.
        state.PauseTiming();
        if (result.append_failure)
            state.SkipWithError(result.append_failure->c_str());
        // Overwritten in each iteration, so the counter at the end shows the two files of one pass
        // together, not a total over the run.
        bytes =
            std::filesystem::file_size(dir / "SQL/TI.TI2") + std::filesystem::file_size(dir / "SQL/TI.TI$");
        // With the folder gone the next pass meets no earlier blocks; the queue object itself is
        // kept from pass to pass.
        std::filesystem::remove_all(dir / "SQL");
        state.ResumeTiming();
    }
    std::filesystem::remove_all(dir);
    state.counters["file_bytes"] = static_cast<double>(bytes);
}

// The same pass without the files: the blocks alone.
void BM_Blocks(benchmark::State& state) {
    const trelmo::Tables tables = benchsupport::Make_Tables(1000, 100);
    const trelmo::Catalogue catalogue = benchsupport::Make_Catalogue();
    for (auto _ : state) {
        // Slots count from 1, so the bound is inclusive.
        for (std::size_t slot = 1; slot <= 1000; ++slot)
            benchmark::DoNotOptimize(trelmo::Handoff_Block(tables, catalogue, slot, 45721.5));
    }
}

BENCHMARK(BM_WritePass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blocks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
