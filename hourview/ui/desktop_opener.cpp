/*
 * Finds a program for a report file and starts it. FindProgram and Open both ask the desktop first
 * and turn to LibreOffice only when it names no application, so the check and the start follow the
 * same order. Both return an empty optional on success and otherwise a message for the operator.
 */
#include "hourview/ui/desktop_opener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace hourview {
namespace {

const char* MimeType(ReportKind kind) {
    return kind == ReportKind::Xlsx ? "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"
                                    : "application/vnd.oasis.opendocument.spreadsheet";
}

}  // namespace

QString DesktopOpener::DefaultApplication(ReportKind kind) {
    const QString xdg_mime = QStandardPaths::findExecutable("xdg-mime");
    if (xdg_mime.isEmpty())
        return {};
    QProcess query;
    query.start(xdg_mime, {"query", "default", MimeType(kind)});
    constexpr int kQueryMs = 5000;
    // The wait blocks the caller, so it is limited to five seconds. It also fails when the process
    // did not start, and both cases count as no application.
    if (!query.waitForFinished(kQueryMs)) {
        query.kill();
        // Waits for the killed process to end, since a QProcess should not be destroyed while its
        // process runs.
        query.waitForFinished();
        return {};
    }
    // The answer ends with a line break; without trimming, a blank answer would pass for an
    // application.
    return QString::fromUtf8(query.readAllStandardOutput()).trimmed();
}

QString DesktopOpener::Office() {
    for (const char* name : {"libreoffice", "soffice"})
        if (const QString path = QStandardPaths::findExecutable(name); !path.isEmpty())
            return path;
    return {};
}

std::optional<std::string> DesktopOpener::FindProgram(ReportKind kind) {
    if (!DefaultApplication(kind).isEmpty() || !Office().isEmpty())
        return std::nullopt;
    return std::string("Нет программы для открытия файлов ") + Extension(kind) + " (" + MimeType(kind) +
           "): установите LibreOffice Calc или назначьте программу для этого типа файлов";
}

std::optional<std::string> DesktopOpener::Open(const std::string& path, ReportKind kind) {
    const QString file = QString::fromStdString(path);
    // The file goes to the starter as one argument without a shell, so spaces in its path need no
    // quoting.
    const bool opened = DefaultApplication(kind).isEmpty()
                            ? QProcess::startDetached(Office(), {file})
                            : QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    if (opened)
        return std::nullopt;
    return "Не удалось открыть " + path + " программой для файлов " + Extension(kind);
}

}  // namespace hourview
