// hourview: the consumption viewer. A window over the monthly profile files, or with --export a
// report written without one.

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <iostream>

#include "common/qt_translations.h"
#include "common/stop_signals.h"
#include "common/version_option.h"
#include "hourview/app/command_line.h"
#include "hourview/app/export_command.h"
#include "hourview/report/report_templates.h"
#include "hourview/ui/desktop_opener.h"
#include "hourview/ui/main_window.h"
#include "hourview/ui/message_boxes.h"
#include "platform/fdlimit/descriptor_limit.h"
#include "platform/instance/program_folder.h"

namespace {

// Checks the arguments, makes their paths absolute and enters the program folder; the folder, or
// empty after printing what is wrong.
std::optional<std::filesystem::path> Prepare(hourview::CommandLine& command) {
    if (!command.error.empty()) {
        std::cerr << "hourview: " << command.error << "\n\n" << hourview::Usage();
        return std::nullopt;
    }
    std::error_code error;
    // Must come before Enter_Folder: "-o r.ods" typed in /home/u means /home/u/r.ods, and would
    // mean a file in the program folder once the working directory has changed.
    hourview::ResolvePaths(command, std::filesystem::current_path(error));
    const std::filesystem::path folder =
        command.dir ? std::filesystem::path(*command.dir) : platform::Default_Program_Folder("hourview");
    if (const std::error_code failure = platform::Enter_Folder(folder)) {
        std::cerr << "hourview: cannot enter the program folder " << folder.string() << " ("
                  << failure.message() << "); name another one with --dir DIR\n";
        return std::nullopt;
    }
    return folder;
}

// Expects a QApplication and a completed Prepare. With --screenshot it saves one picture and
// returns without entering the main event loop; otherwise it runs until the application quits and
// returns its exit code.
int RunWindow(const hourview::CommandLine& command, const std::filesystem::path& folder) {
    // Declared before the window, which gets both, so they are destroyed after it.
    hourview::MessageBoxes messages;
    hourview::DesktopOpener opener;
    hourview::MainWindow window(folder, hourview::DefaultTemplatesFolder(platform::Executable_Folder()),
                                messages, opener);
    if (command.screenshot) {
        // A set size instead of maximized, so the picture does not follow the size of the screen.
        window.resize(1280, 800);
        window.show();
        if (command.open)
            window.SelectPath(QString::fromStdString(*command.open));
        // The folder tree fills in the background; give it a moment before the picture.
        QEventLoop settle;
        // The timer fires while `settle` runs, so the window's events are handled for half a
        // second and then the loop ends.
        QTimer::singleShot(500, &settle, &QEventLoop::quit);
        settle.exec();
        if (!window.grab().save(QString::fromStdString(*command.screenshot))) {
            std::cerr << "hourview: cannot save " << *command.screenshot << "\n";
            return 1;
        }
        return 0;
    }
    // Kept in a variable so that it lives as long as the event loop below.
    const common::StopSignals stop;
    window.showMaximized();
    window.Start(command.open ? std::optional(QString::fromStdString(*command.open)) : std::nullopt);
    return QApplication::exec();
}

}  // namespace

// Takes one of two ways. Export and help run without a QApplication and so on a machine with no
// display; the window needs one, and its arguments are parsed only after Qt has removed its own.
int main(int argc, char** argv) {
    platform::RaiseDescriptorLimit();  // the hard limit, not the 1024 a service starts with
    const std::vector<std::string> raw(argv + 1, argv + argc);
    if (common::PrintVersionIfAsked("hourview", raw, std::cout))
        return 0;
    if (hourview::WantsNoWindow(raw)) {
        hourview::CommandLine command = hourview::ParseCommandLine(raw);
        // Help beside a mistake, as in "--help --bogus", goes on to Prepare, which prints the
        // error and the usage to stderr and makes the status 2.
        if (command.help && command.error.empty()) {
            std::cout << hourview::Usage();
            return 0;
        }
        const std::optional<std::filesystem::path> folder = Prepare(command);
        return folder ? hourview::RunExport(command, *folder,
                                            hourview::DefaultTemplatesFolder(platform::Executable_Folder()),
                                            std::cerr)
                      : 2;
    }
    QApplication app(argc, argv);  // takes Qt's own options (-platform ...) off the list
    common::InstallQtTranslations(app);
    QApplication::setApplicationDisplayName(hourview::kWindowTitle);
    std::vector<std::string> args;
    for (const QString& arg : QApplication::arguments().mid(1))
        args.push_back(arg.toStdString());
    hourview::CommandLine command = hourview::ParseCommandLine(args);
    const std::optional<std::filesystem::path> folder = Prepare(command);
    return folder ? RunWindow(command, *folder) : 2;
}
