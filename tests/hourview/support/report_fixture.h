#pragma once
// Hourly tables of whole months and a report output that keeps what it is given.

#include <optional>
#include <string>
#include <vector>

#include "hourview/report/report_output.h"
#include "hourview/table/month_fold.h"
#include "hourview/table/month_table.h"
#include "tests/hourview/support/profile_fixture.h"

namespace hourview_test {

inline constexpr const char* kCaptions = "Дата;Время;Энергия;Мощность;Доп1;Доп2";

// The table of a month whose half hours each have the energy `energy(day, hour)`.
inline hourview::HourTable MonthTable(int days, const std::string& month,
                                      const std::function<double(int, int)>& energy,
                                      const std::string& captions = kCaptions) {
    hourview::MonthFold fold;
    for (const std::string& line : MonthLines(days, month, energy))
        fold.Add(line);
    return hourview::MakeMonthTable(fold, kProfileHeader, captions, *fold.MonthLabel());
}

class RecordingOutput : public hourview::ReportOutput {
  public:
    std::optional<std::string> CheckViewer(hourview::ReportKind kind) override {
        checked.push_back(kind);
        return missing_viewer;
    }
    void Show(const std::string& bytes, hourview::ReportKind kind) override {
        shown.push_back(bytes);
        kinds.push_back(kind);
    }

    std::optional<std::string> missing_viewer;
    std::vector<hourview::ReportKind> checked;
    std::vector<std::string> shown;
    std::vector<hourview::ReportKind> kinds;
};

}  // namespace hourview_test
