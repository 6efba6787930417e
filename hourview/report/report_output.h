#pragma once
// Where a finished report goes: the window saves it to the reports folder and opens it, the
// command line writes it to the file it was given.

#include <optional>
#include <string>

#include "hourview/report/report_kind.h"

namespace hourview {

class ReportOutput {
  public:
    virtual ~ReportOutput() = default;

    // Empty when reports of this kind can be shown; otherwise why not (no program opens them).
    virtual std::optional<std::string> CheckViewer(ReportKind kind) = 0;

    // Stores the document and shows it. Throws ReportError.
    virtual void Show(const std::string& bytes, ReportKind kind) = 0;
};

}  // namespace hourview
