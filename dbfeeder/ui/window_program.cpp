#include "dbfeeder/ui/window_program.h"

#include <QApplication>

#include "common/stop_signals.h"
#include "dbfeeder/ui/main_window.h"

namespace dbfeeder {

int Run_Window(const std::string& program_folder) {
    QApplication::setApplicationDisplayName(QStringLiteral("Загрузчик данных"));
    // Hidden in the notification area, the last closed window must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    const common::StopSignals stop;
    MainWindow window(program_folder, DesktopServices());
    window.Start();
    return QApplication::exec();
}

}  // namespace dbfeeder
