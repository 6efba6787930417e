#pragma once
// Reports saved to the reports folder under a new name each time, then opened.

#include <filesystem>
#include <string>

#include "hourview/report/document_opener.h"
#include "hourview/report/report_output.h"

namespace hourview {

class FolderReportOutput : public ReportOutput {
  public:
    // `base_name` is the file name without extension (see ReportBaseName).
    FolderReportOutput(std::filesystem::path folder, std::string base_name, DocumentOpener& opener)
        : folder_(std::move(folder)), base_name_(std::move(base_name)), opener_(opener) {}

    std::optional<std::string> CheckViewer(ReportKind kind) override { return opener_.FindProgram(kind); }

    // An earlier report of the same name is never overwritten: the operator may have edited it.
    // The new one gets " (2)", " (3)", ... before the extension.
    void Show(const std::string& bytes, ReportKind kind) override;

  private:
    std::filesystem::path folder_;
    std::string base_name_;
    DocumentOpener& opener_;
};

}  // namespace hourview
