#include "trelmo/ui/screenshots.h"

#include <QEventLoop>
#include <QPixmap>
#include <QTimer>

#include "trelmo/ui/meter_dialog.h"
#include "trelmo/ui/modem_dialog.h"

namespace trelmo {
namespace {

void Run_Events_For(std::chrono::milliseconds time) {
    QEventLoop settle;
    QTimer::singleShot(time, &settle, &QEventLoop::quit);
    settle.exec();
}

std::optional<std::string> Save(QWidget& widget, const std::filesystem::path& file) {
    widget.show();
    Run_Events_For(std::chrono::milliseconds(200));
    const bool saved = widget.grab().save(QString::fromStdString(file.string()), "PNG");
    widget.hide();
    return saved ? std::nullopt : std::optional<std::string>("cannot save " + file.string());
}

}  // namespace

std::optional<std::string> Save_Screenshots(TOPCForm& window, const std::filesystem::path& folder,
                                            std::chrono::milliseconds settle) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    window.show();
    Run_Events_For(settle);
    const QPixmap main = window.grab();
    if (!main.save(QString::fromStdString((folder / "main_window.png").string()), "PNG"))
        return "cannot save " + (folder / "main_window.png").string();

    const Tables& tables = window.Program().View().tables;
    TParamPC6806& meter = *window.Meter_Dialog();
    const int32_t slot = tables.Kol_SET4TM > 0 ? 1 : tables.Kol_SET4TM + 1;
    meter.BeforeShowOptionsUstr(slot);
    if (slot <= tables.Kol_SET4TM)
        meter.Load_Meter(tables.Meters[1], tables.Telefony[1]);
    if (auto failure = Save(meter, folder / "meter_dialog.png"))
        return failure;

    TParGSMmodem& modem = *window.Modem_Dialog();
    if (window.Program().Modem_Count() > 0)
        modem.Load_Modem(window.Program().Modem(1));
    return Save(modem, folder / "modem_dialog.png");
}

}  // namespace trelmo
