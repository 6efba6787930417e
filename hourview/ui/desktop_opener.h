#pragma once
// Documents opened with the desktop's program for their kind (xdg-mime, QDesktopServices), or with
// LibreOffice when the desktop names none and LibreOffice can show windows.

#include <QString>
#include <QStringList>
#include <functional>

#include "hourview/report/document_opener.h"

namespace hourview {

// What the opener asks of the desktop: the real one in the program, a stand-in in tests.
struct DesktopProbe {
    std::function<bool()> has_display;  // an X or Wayland display to show on
    std::function<QString(const QString& mime)>
        default_application;          // "libreoffice-calc.desktop"; empty for none
    std::function<QString()> office;  // LibreOffice's starter; empty when missing
    std::function<bool(const QString& office)> office_has_windows;  // false for the headless-only build
    std::function<bool(const QString& program, const QStringList& args)> start;
    std::function<bool(const QString& path)> open_url;

    static DesktopProbe System();
};

class DesktopOpener : public DocumentOpener {
  public:
    DesktopOpener() : DesktopOpener(DesktopProbe::System()) {}
    explicit DesktopOpener(DesktopProbe probe) : probe_(std::move(probe)) {}

    // Nothing is started when no program can show the document: a LibreOffice without windows
    // would run unseen and leave its lock file beside the report.
    std::optional<std::string> FindProgram(ReportKind kind) override;
    std::optional<std::string> Open(const std::string& path, ReportKind kind) override;

  private:
    DesktopProbe probe_;
};

}  // namespace hourview
