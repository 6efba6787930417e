#pragma once
// Opening a saved document with the program the desktop has for it.

#include <optional>
#include <string>

#include "hourview/report/report_kind.h"

namespace hourview {

class DocumentOpener {
  public:
    virtual ~DocumentOpener() = default;

    // Empty when a program for documents of this kind exists; otherwise the error text.
    virtual std::optional<std::string> FindProgram(ReportKind kind) = 0;

    // Empty when the document was handed to its program; otherwise the error text.
    virtual std::optional<std::string> Open(const std::string& path, ReportKind kind) = 0;
};

}  // namespace hourview
