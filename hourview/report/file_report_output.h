#pragma once
// Reports written to one named file, replacing it: the command line's output.

#include <string>

#include "hourview/report/report_output.h"

namespace hourview {

class FileReportOutput : public ReportOutput {
  public:
    explicit FileReportOutput(std::string path) : path_(std::move(path)) {}

    // Nothing is opened, so no program is needed.
    std::optional<std::string> CheckViewer(ReportKind) override { return std::nullopt; }
    void Show(const std::string& bytes, ReportKind kind) override;

  private:
    std::string path_;
};

}  // namespace hourview
