/*
 * Drives the live window and its two dialogs through the states worth a picture and grabs each as
 * PNG. Between the steps it runs nested event loops, so polling and painting go on while the
 * calling function waits. The first picture that cannot be saved ends the run, and its message
 * goes back to the caller.
 */
#include "trelmo/ui/screenshots.h"

#include <QEventLoop>
#include <QListWidget>
#include <QPixmap>
#include <QTimer>

#include "trelmo/model/value_file.h"
#include "trelmo/ui/meter_dialog.h"
#include "trelmo/ui/modem_dialog.h"

namespace trelmo {
namespace {

void Run_Events_For(std::chrono::milliseconds time) {
    QEventLoop settle;
    // The loop is the timer's context object, so quit can't reach it after it is gone. The timer
    // starts before exec, which would otherwise never return.
    QTimer::singleShot(time, &settle, &QEventLoop::quit);
    settle.exec();
}

std::optional<std::string> Save(QWidget& widget, const std::filesystem::path& file) {
    // A widget just shown needs some turns of the event loop for its layout before it is grabbed.
    // It is hidden again even when the save failed.
    widget.show();
    Run_Events_For(std::chrono::milliseconds(200));
    const bool saved = widget.grab().save(QString::fromStdString(file.string()), "PNG");
    widget.hide();
    return saved ? std::nullopt : std::optional<std::string>("cannot save " + file.string());
}

// Serves events until `done` holds, at most for `patience`.
template <class Condition>
void Run_Events_Until(Condition done, std::chrono::milliseconds patience) {
    // `done` is tested before each slice of 100 ms, so a condition that already holds costs no
    // wait, and the deadline may be overrun by about one slice.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done() && std::chrono::steady_clock::now() < deadline)
        Run_Events_For(std::chrono::milliseconds(100));
}

// Every meter has got through a polling pass or lost its link.
bool Every_Meter_Known(TOPCForm& window) {
    // Slots count from 1. A negative tag number turns into a huge index and fails the size test,
    // so that meter counts as not yet polled. Without meters the answer is true at once.
    const Tables& tables = window.Program().View().tables;
    for (int32_t slot = 1; slot <= tables.Kol_SET4TM; ++slot) {
        const auto polled =
            static_cast<std::size_t>(tables.Meters[static_cast<std::size_t>(slot)].date_opros_ch_Tag_OPC);
        if (!window.Meter_Without_Link(slot) &&
            (polled >= tables.Values.size() || tables.Values[polled] <= kNeverPolled))
            return false;
    }
    return true;
}

// The first meter without a link; 0 when all answer.
int32_t Meter_Without_Link(TOPCForm& window) {
    for (int32_t slot = 1; slot <= window.Program().View().tables.Kol_SET4TM; ++slot)
        if (window.Meter_Without_Link(slot))
            return slot;
    return 0;
}

std::optional<std::string> Save_Window(TOPCForm& window, const std::filesystem::path& file) {
    if (window.grab().save(QString::fromStdString(file.string()), "PNG"))
        return std::nullopt;
    return "cannot save " + file.string();
}

}  // namespace

std::optional<std::string> Save_Screenshots(TOPCForm& window, const std::filesystem::path& folder,
                                            std::chrono::milliseconds settle) {
    std::error_code error;
    // The error code keeps this call from throwing; a folder that could not be made shows up as
    // the first failed save.
    std::filesystem::create_directories(folder, error);
    window.show();
    Run_Events_For(settle);
    if (auto failure = Save_Window(window, folder / "main_window.png"))
        return failure;
    // Waiting makes sense only while polling runs. With `settle` at 5 s this lasts 20 s at most,
    // and ends early once one meter is silent or all are known.
    if (window.Program().View().Opros_On)
        Run_Events_Until([&] { return Meter_Without_Link(window) > 0 || Every_Meter_Known(window); },
                         settle * 4);
    if (const int32_t silent = Meter_Without_Link(window); silent > 0) {
        // List rows count from 0 and slots from 1, so slot 3 is row 2. Setting the current row
        // emits no click, hence the direct call of ListBox_Click.
        window.List()->setCurrentRow(silent - 1);
        window.ListBox_Click(silent - 1);
        // Until its parameters' failed reads are in.
        Run_Events_Until([&] { return !window.Grid().Cell(ValueGrid::kStatusColumn, 2).isEmpty(); },
                         settle * 4);
        Run_Events_For(std::chrono::milliseconds(500));
        if (auto failure = Save_Window(window, folder / "silent_meter.png"))
            return failure;
        window.List()->setCurrentRow(0);
        window.ListBox_Click(0);
    }

    const Tables& tables = window.Program().View().tables;
    TParamPC6806& meter = *window.Meter_Dialog();
    // Without meters this is slot 1, one past the count of 0, so the test below skips Load_Meter
    // and the dialog stays as BeforeShowOptionsUstr left it.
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
