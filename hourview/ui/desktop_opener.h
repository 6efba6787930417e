#pragma once
// Documents opened with the desktop's program for their kind (xdg-mime, QDesktopServices), or with
// LibreOffice when the desktop names none.

#include <QString>

#include "hourview/report/document_opener.h"

namespace hourview {

class DesktopOpener : public DocumentOpener {
  public:
    std::optional<std::string> FindProgram(ReportKind kind) override;
    std::optional<std::string> Open(const std::string& path, ReportKind kind) override;

  private:
    // The desktop's application for the kind ("libreoffice-calc.desktop"); empty when none.
    static QString DefaultApplication(ReportKind kind);
    // LibreOffice's starter; empty when it is not installed.
    static QString Office();
};

}  // namespace hourview
