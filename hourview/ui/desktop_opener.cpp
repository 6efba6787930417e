#include "hourview/ui/desktop_opener.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace hourview {
namespace {

const char* MimeType(ReportKind kind) {
    return kind == ReportKind::Xlsx ? "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"
                                    : "application/vnd.oasis.opendocument.spreadsheet";
}

QString QueryDefaultApplication(const QString& mime) {
    const QString xdg_mime = QStandardPaths::findExecutable("xdg-mime");
    if (xdg_mime.isEmpty())
        return {};
    QProcess query;
    query.start(xdg_mime, {"query", "default", mime});
    constexpr int kQueryMs = 5000;
    if (!query.waitForFinished(kQueryMs)) {
        query.kill();
        query.waitForFinished();
        return {};
    }
    return QString::fromUtf8(query.readAllStandardOutput()).trimmed();
}

QString FindOffice() {
    for (const char* name : {"libreoffice", "soffice"})
        if (const QString path = QStandardPaths::findExecutable(name); !path.isEmpty())
            return path;
    return {};
}

// LibreOffice draws its windows through a VCL plug-in (X11, GTK, KDE, Qt) beside its program; the
// headless-only packages ship none.
bool OfficeHasWindows(const QString& office) {
    const QFileInfo program(QFileInfo(office).canonicalFilePath());
    return !QDir(program.absolutePath()).entryList({"libvclplug_*"}, QDir::Files).isEmpty();
}

}  // namespace

DesktopProbe DesktopProbe::System() {
    return {
        [] { return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY"); },
        QueryDefaultApplication,
        FindOffice,
        OfficeHasWindows,
        [](const QString& program, const QStringList& args) {
            return QProcess::startDetached(program, args);
        },
        [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); },
    };
}

std::optional<std::string> DesktopOpener::FindProgram(ReportKind kind) {
    const std::string type = std::string(Extension(kind)) + " (" + MimeType(kind) + ")";
    if (!probe_.has_display())
        return "Нет рабочего стола, на котором можно показать отчет " + type +
               ". Отчеты без окна пишет команда hourview --export.";
    if (!probe_.default_application(MimeType(kind)).isEmpty())
        return std::nullopt;
    const QString office = probe_.office();
    if (office.isEmpty())
        return "Нет программы для открытия файлов " + type +
               ": установите LibreOffice Calc или назначьте программу для этого типа файлов";
    if (!probe_.office_has_windows(office))
        return "Нет программы для показа файлов " + type + ": LibreOffice (" + office.toStdString() +
               ") установлен без окон (пакет libreoffice-calc-nogui). Установите libreoffice-calc или "
               "назначьте программу для этого типа файлов; отчеты без окна пишет команда hourview --export.";
    return std::nullopt;
}

std::optional<std::string> DesktopOpener::Open(const std::string& path, ReportKind kind) {
    const QString file = QString::fromStdString(path);
    const bool opened = probe_.default_application(MimeType(kind)).isEmpty()
                            ? probe_.start(probe_.office(), {file})
                            : probe_.open_url(file);
    if (opened)
        return std::nullopt;
    return "Не удалось открыть " + path + " программой для файлов " + Extension(kind);
}

}  // namespace hourview
