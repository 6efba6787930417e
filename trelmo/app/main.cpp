// trelmo: the polling server. Parses the options, makes sure it is the only instance of the user,
// registers or unregisters the OPC server when asked to, enters the program folder and runs the
// server, with the operator window or, with --headless, without one.

#include <QCoreApplication>
#include <QSystemTrayIcon>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/qt_translations.h"
#include "common/version_option.h"
#include "platform/clock/clock.h"
#include "platform/fdlimit/descriptor_limit.h"
#include "platform/instance/instance_lock.h"
#include "platform/instance/program_folder.h"
#include "platform/registry/registry.h"
#include "trelmo/app/command_line.h"
#include "trelmo/app/headless_server.h"
#include "trelmo/app/local_server.h"
#include "trelmo/app/menu_registration.h"
#include "trelmo/app/mqtt_output.h"
#include "trelmo/app/opc_server_link.h"
#include "trelmo/app/operator_services.h"
#include "trelmo/app/program_folder.h"
#include "trelmo/app/qt_main_thread_call.h"
#include "trelmo/app/signal_pipe.h"
#include "trelmo/opc/opc_server.h"
#include "trelmo/opcua/opcua_server.h"
#include "trelmo/opcua/user_file.h"
#include "trelmo/ui/logging_application.h"
#include "trelmo/ui/main_window.h"
#include "trelmo/ui/operator_dialogs.h"
#include "trelmo/ui/screenshots.h"

namespace {

// How long polling runs before the pictures are taken.
constexpr std::chrono::milliseconds kScreenshotSettle{4000};

// The name of the lock that keeps the server to one instance per user.
constexpr char kInstanceName[] = "SEB2";
constexpr char kAlreadyRunning[] = "Приложение уже запущено!";

trelmo::ServerClass Server_Class(const trelmo::CommandLine& options) {
    return trelmo::TrelmoServerClass((platform::Executable_Folder() / "trelmo").string(), options.dir,
                                     options.headless);
}

// A screen a message box can be shown on, and answered: not the platforms of tests and servers.
bool Has_Display() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform != nullptr &&
        (std::string_view(platform) == "offscreen" || std::string_view(platform) == "minimal"))
        return false;
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

// Another instance runs: said on standard error, and in a message box when there is a screen.
void Report_Already_Running(int argc, char** argv, const trelmo::CommandLine& options) {
    std::cerr << "trelmo: " << kAlreadyRunning << "\n";
    if (options.headless || !Has_Display())
        return;
    QApplication app(argc, argv);
    common::InstallQtTranslations(app);
    QApplication::setApplicationDisplayName("Trelmo");
    trelmo::QtOperatorDialogs().Tell(nullptr, kAlreadyRunning);
}

// "-RegServer": the class registration, then the OPC registration.
int Register(const trelmo::CommandLine& options) {
    platform::Registry registry(platform::Registry::DefaultPath());
    const trelmo::ServerClass server = Server_Class(options);
    try {
        trelmo::RegisterServerClass(registry, server);
        if (!trelmo::RegisterOPCServer(registry, server)) {
            std::cerr << "trelmo: the OPC registration in " << registry.path() << " is incomplete\n";
            return 1;
        }
    } catch (const trelmo::RegistryWriteError& error) {
        std::cerr << "trelmo: " << error.what() << " (" << registry.path() << ")\n";
        return 1;
    }
    std::cout << "trelmo: " << server.prog_id << " registered in " << registry.path() << ", started as "
              << server.local_server << "\n";
    return 0;
}

// "-UnregServer": the class unregistration, then the OPC unregistration.
int Unregister(const trelmo::CommandLine& options) {
    platform::Registry registry(platform::Registry::DefaultPath());
    const trelmo::ServerClass server = Server_Class(options);
    trelmo::UnregisterServerClass(registry, server);
    if (!trelmo::UnRegisterOPCServer(registry, server)) {
        std::cerr << "trelmo: the registration in " << registry.path() << " could not be removed\n";
        return 1;
    }
    std::cout << "trelmo: " << server.prog_id << " unregistered from " << registry.path() << "\n";
    return 0;
}

// "--opcua-user NAME": the password is the first line of standard input.
int Add_OpcUa_User(const std::filesystem::path& dir, const std::string& name) {
    std::string password;
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    const std::string path = (dir / trelmo::kOpcUaUsersFileName).string();
    if (const auto problem = trelmo::Set_OpcUa_User(path, name, password)) {
        std::cerr << "trelmo: " << *problem << "\n";
        return 1;
    }
    std::cout << "trelmo: OPC UA user " << name << " saved in " << path << "\n";
    return 0;
}

int Run_Window(int argc, char** argv, const trelmo::CommandLine& options) {
    platform::SystemClock clock;
    trelmo::LoggingApplication app(argc, argv, clock);
    common::InstallQtTranslations(app);
    // The window lives in the notification area: closing a dialog while it is hidden must not end
    // the program; only the window's own close does.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationDisplayName("Trelmo");

    trelmo::QtMainThreadCall main_thread;
    trelmo::QtOperatorDialogs dialogs;
    trelmo::OpcServerLink server;
    trelmo::MenuRegistration registration(platform::Registry(platform::Registry::DefaultPath()),
                                          Server_Class(options));
    const bool use_tray = QSystemTrayIcon::isSystemTrayAvailable() && !options.screenshot;
    trelmo::OperatorServices program(std::filesystem::current_path(), clock, main_thread);
    std::unique_ptr<trelmo::MqttPublisher> mqtt;
    trelmo::TOPCForm window(std::filesystem::current_path(), program,
                            trelmo::WindowServices{dialogs, server, &registration, use_tray, [&mqtt] {
                                                       return mqtt ? mqtt->Status_Text() : std::string();
                                                   }});
    // Installed before the threads start, so a signal from now on ends the program cleanly.
    trelmo::SignalPipe signal_pipe([&] { window.close(); }, [&] { program.Request_Profiles(); });
    // Offered to clients from here on; they are served once the window has started up.
    trelmo::OPCServer opc(program.Control().Opc_Context(), clock);
    server.Attach(&opc);
    trelmo::OpcUaServer opcua(
        program.Control().Opc_Context(), [&] { main_thread.Serve_Pending(); },
        std::filesystem::current_path());
    server.Attach_Ua(&opcua);
    const bool embedded = options.switches.Mode() == trelmo::StartMode::Automation;
    // Pictures only: no clients.
    std::unique_ptr<trelmo::LocalServer> local_server;
    if (!options.screenshot) {
        local_server = trelmo::LocalServer::Start(embedded, [&] { window.close(); });
        if (!local_server && embedded)
            return 1;
    }
    window.Start_Up();
    opc.Start();
    if (!options.screenshot)
        opcua.Start();
    if (options.screenshot) {
        const auto failure = trelmo::Save_Screenshots(window, *options.screenshot, kScreenshotSettle);
        window.close();
        if (failure) {
            std::cerr << "trelmo: " << *failure << "\n";
            return 1;
        }
        return 0;
    }
    mqtt =
        trelmo::Start_Mqtt(std::filesystem::current_path(), opc.root, program.Control().Opc_Context(), false);
    window.Show_At_Start();
    const int status = QApplication::exec();
    if (mqtt)
        mqtt->Stop([&] { main_thread.Serve_Pending(); });
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    platform::RaiseDescriptorLimit();  // the hard limit, not the 1024 a service starts with
    const std::vector<std::string> raw(argv + 1, argv + argc);
    if (common::PrintVersionIfAsked("trelmo", raw, std::cout))
        return 0;
    trelmo::CommandLine options = trelmo::Parse_Command_Line(raw);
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
        options.dir ? std::filesystem::path(*options.dir) : platform::Default_Program_Folder("trelmo");
    if (options.opcua_user)
        return Add_OpcUa_User(dir, *options.opcua_user);
    // Held until the process ends. Pictures of the window may be taken beside a running server.
    platform::InstanceLock instance;
    if (!options.screenshot) {
        switch (instance.Acquire(kInstanceName)) {
            case platform::InstanceLock::Result::Acquired:
                break;
            case platform::InstanceLock::Result::HeldElsewhere:
                Report_Already_Running(argc, argv, options);
                return 1;
            case platform::InstanceLock::Result::Failed:
                std::cerr
                    << "trelmo: no private runtime folder for the instance lock; check $XDG_RUNTIME_DIR\n";
                return 1;
        }
    }
    switch (options.switches.Mode()) {
        case trelmo::StartMode::RegServer:
            return Register(options);
        case trelmo::StartMode::UnregServer:
            return Unregister(options);
        case trelmo::StartMode::Standalone:
        case trelmo::StartMode::Automation:
            break;
    }
    if (!options.dir) {
        if (const auto problem = trelmo::Give_Shipped_Site(dir))
            std::cerr << "trelmo: " << *problem << "\n";
    }
    if (const auto problem = trelmo::Enter_Program_Folder(dir)) {
        std::cerr << "trelmo: " << *problem << "\n";
        return 1;
    }
    if (!options.headless)
        return Run_Window(argc, argv, options);

    QCoreApplication app(argc, argv);
    return trelmo::Run_Headless(std::filesystem::current_path(),
                                options.switches.Mode() == trelmo::StartMode::Automation);
}
