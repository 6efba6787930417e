// The viewer's work for one month: reading and folding a profile file (target: under 10 ms) and
// writing form 1 of a 31-day month as xlsx and ods (target: under 200 ms each).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "hourview/calc/calc_export.h"
#include "hourview/excel/excel_export.h"
#include "hourview/report/file_report_output.h"
#include "hourview/table/profile_view.h"
#include "platform/codepage/cp1251.h"

namespace {

// A full 31-day profile file as the polling server writes it: the header and 1,488 half-hour lines.
std::string MonthFileBytes() {
    // Only the header holds Cyrillic text and needs converting; the lines below are plain ASCII,
    // whose bytes are the same in CP1251.
    std::string text =
        platform::Utf8ToCp1251("Дата;Время;\"энергия (кВт·ч)\";\"P(кВт)\";\"-\";\"-\";") + "\r\n";
    char line[96];
    for (int day = 1; day <= 31; ++day)
        for (int half = 0; half < 48; ++half) {
            // The hour is half / 2 and the minute half % 2 * 30: on day 1, half 47 gives 23:30
            // with 1.25 + 0.01 + 0.047 = 1.307 and 2.5 + 4.7 = 7.2, so the line reads 01.03.24
            // 23:30;1.307;7.2;-;-;
            std::snprintf(line, sizeof line, "%02d.03.24 %02d:%02d;%g;%g;-;-;\r\n", day, half / 2,
                          half % 2 * 30, 1.25 + day * 0.01 + half * 0.001, 2.5 + half * 0.1);
            text += line;
        }
    return text;
}

// A folder for the benchmark's files, removed at the end.
class Scratch {
  public:
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "hourview-bench-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
        std::ofstream(File("M_pr1.txt"), std::ios::binary) << MonthFileBytes();
    }
    ~Scratch() { std::filesystem::remove_all(path_); }
    std::string File(const char* name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// Made at the first call and then shared; the folder goes when statics are destroyed at exit, so
// paths from File() hold for the whole run.
const Scratch& Files() {
    static const Scratch scratch;
    return scratch;
}

// Keeps the report in memory: what building it costs, without the disk.
class MemoryOutput : public hourview::ReportOutput {
  public:
    std::optional<std::string> CheckViewer(hourview::ReportKind) override { return std::nullopt; }
    // Stores the length alone, so copying the bytes adds nothing to the measured time.
    void Show(const std::string& bytes, hourview::ReportKind) override { size = bytes.size(); }
    std::size_t size = 0;
};

// Read and folded once, at the first call, then reused by the exports. The lambda returns by
// value, so the table outlives the view it came from.
const hourview::HourTable& MonthTable() {
    static const hourview::HourTable table = [] {
        hourview::ProfileView view;
        view.Select(Files().File("M_pr1.txt"), "Дата;Время;Энергия;Мощность;;");
        return view.Table();
    }();
    return table;
}

void BM_OpenAndFoldMonthFile(benchmark::State& state) {
    const std::string path = Files().File("M_pr1.txt");
    for (auto _ : state) {
        hourview::ProfileView view;
        view.Select(path, "Дата;Время;Энергия;Мощность;;");
        // 744 is 31 days of 24 hours, half of the 1,488 lines. Handing the cell to DoNotOptimize
        // keeps the compiler from dropping the work.
        benchmark::DoNotOptimize(view.Table().Cell(2, 744));
    }
}
BENCHMARK(BM_OpenAndFoldMonthFile)->Unit(benchmark::kMillisecond);

const hourview::ReportTitle kTitle{"M", "март 2024"};

// The loop shared by the in-memory and the to-file run, which differ only in the output passed; a
// result that tests true counts as a failure.
void ExcelForm1(benchmark::State& state, hourview::ReportOutput& output) {
    for (auto _ : state) {
        // Set afresh each time, so every export starts from the same text.
        std::string label = "03.24";
        if (hourview::ExportToExcel(hourview::ReportForm::One, MonthTable(), label, kTitle, std::nullopt,
                                    output))
            state.SkipWithError("export failed");
    }
}

void CalcForm1(benchmark::State& state, hourview::ReportOutput& output) {
    for (auto _ : state) {
        // A new object per export, so nothing carries over; making it is part of the measured
        // time.
        hourview::calc::TOOCalc calc;
        if (hourview::ExportToCalc(hourview::ReportForm::One, MonthTable(), kTitle, calc, output))
            state.SkipWithError("export failed");
    }
}

void BM_ExcelForm1InMemory(benchmark::State& state) {
    MemoryOutput output;
    ExcelForm1(state, output);
    state.counters["bytes"] = static_cast<double>(output.size);
}
BENCHMARK(BM_ExcelForm1InMemory)->Unit(benchmark::kMillisecond);

void BM_ExcelForm1ToFile(benchmark::State& state) {
    // Every iteration writes to this one path, inside the scratch folder that is removed at exit.
    hourview::FileReportOutput output(Files().File("report.xlsx"));
    ExcelForm1(state, output);
}
BENCHMARK(BM_ExcelForm1ToFile)->Unit(benchmark::kMillisecond);

void BM_CalcForm1InMemory(benchmark::State& state) {
    MemoryOutput output;
    CalcForm1(state, output);
    state.counters["bytes"] = static_cast<double>(output.size);
}
BENCHMARK(BM_CalcForm1InMemory)->Unit(benchmark::kMillisecond);

void BM_CalcForm1ToFile(benchmark::State& state) {
    hourview::FileReportOutput output(Files().File("report.ods"));
    CalcForm1(state, output);
}
BENCHMARK(BM_CalcForm1ToFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
