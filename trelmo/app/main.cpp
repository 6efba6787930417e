// trelmo: the polling server. Parses the options, enters the program folder and runs the server,
// with the operator window or, with --headless, without one.

#include <QCoreApplication>
#include <QSystemTrayIcon>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "trelmo/app/command_line.h"
#include "trelmo/app/headless_server.h"
#include "trelmo/app/menu_registration.h"
#include "trelmo/app/program_folder.h"
#include "trelmo/app/qt_main_thread_call.h"
#include "trelmo/app/signal_pipe.h"
#include "trelmo/meter/clock.h"
#include "trelmo/opc/opc_server.h"
#include "trelmo/ui/logging_application.h"
#include "trelmo/ui/main_window.h"
#include "trelmo/ui/opc_server_link.h"
#include "trelmo/ui/operator_dialogs.h"
#include "trelmo/ui/screenshots.h"

namespace {

// How long polling runs before the pictures are taken.
constexpr std::chrono::milliseconds kScreenshotSettle{4000};

int Run_Window(int argc, char** argv, const trelmo::CommandLine& options) {
    trelmo::SystemClock clock;
    trelmo::LoggingApplication app(argc, argv, clock);
    // The window lives in the notification area: closing a dialog while it is hidden must not end
    // the program; only the window's own close does.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationDisplayName("Trelmo");

    trelmo::QtMainThreadCall main_thread;
    trelmo::QtOperatorDialogs dialogs;
    trelmo::OpcServerLink server;
    trelmo::MenuRegistration registration(
        platform::Registry(platform::Registry::DefaultPath()),
        trelmo::TrelmoServerClass((trelmo::Executable_Folder() / "trelmo").string(), options.dir));
    const bool use_tray = QSystemTrayIcon::isSystemTrayAvailable() && !options.screenshot;
    trelmo::TOPCForm window(std::filesystem::current_path(), clock, main_thread,
                            trelmo::WindowServices{dialogs, server, &registration, use_tray});
    // Installed before the threads start, so a signal from now on ends the program cleanly.
    trelmo::SignalPipe signal_pipe([&] { window.close(); }, [&] { window.Control().Request_Profiles(); });
    // Offered to clients from here on; they are served once the window has started up.
    trelmo::OPCServer opc(window.Control().Opc_Context(), clock);
    server.Attach(&opc);
    window.Start_Up();
    opc.Start();
    if (options.screenshot) {
        const auto failure = trelmo::Save_Screenshots(window, *options.screenshot, kScreenshotSettle);
        window.close();
        if (failure) {
            std::cerr << "trelmo: " << *failure << "\n";
            return 1;
        }
        return 0;
    }
    window.Show_At_Start();
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    trelmo::CommandLine options = trelmo::Parse_Command_Line(std::vector<std::string>(argv + 1, argv + argc));
    if (!options.error.empty()) {
        std::cerr << "trelmo: " << options.error << "\n" << trelmo::Usage();
        return 2;
    }
    if (options.help) {
        std::cout << trelmo::Usage();
        return 0;
    }
    if (options.screenshot)
        options.screenshot = std::filesystem::absolute(*options.screenshot).string();
    // Registered as the folder of the server a client starts, so it must not depend on where we are.
    if (options.dir)
        options.dir = std::filesystem::absolute(*options.dir).string();
    const std::filesystem::path dir =
        options.dir ? std::filesystem::path(*options.dir) : trelmo::Executable_Folder();
    if (const auto problem = trelmo::Enter_Program_Folder(dir)) {
        std::cerr << "trelmo: " << *problem << "\n";
        return 1;
    }
    if (!options.headless)
        return Run_Window(argc, argv, options);

    QCoreApplication app(argc, argv);
    return trelmo::Run_Headless(std::filesystem::current_path());
}
