// dbfeeder: the database loader. A window in the notification area, or with --headless a service
// without one.

#include <QApplication>
#include <QCoreApplication>
#include <algorithm>
#include <iostream>

#include "common/qt_translations.h"
#include "common/version_option.h"
#include "dbfeeder/app/command_line.h"
#include "dbfeeder/app/headless.h"
#include "dbfeeder/app/program_folder.h"
#include "dbfeeder/ui/window_program.h"
#include "platform/fdlimit/descriptor_limit.h"
#include "platform/instance/instance_lock.h"
#include "platform/instance/program_folder.h"

namespace {

// Checks the arguments and enters the program folder; the folder, or empty after printing what is
// wrong.
std::optional<std::string> Prepare(const dbfeeder::CommandLine& command) {
    if (!command.error.empty()) {
        std::cerr << "dbfeeder: " << command.error << "\n\n" << dbfeeder::Usage();
        return std::nullopt;
    }
    std::string error;
    std::optional<std::string> folder = dbfeeder::EnterProgramFolder(
        command.dir ? *command.dir : platform::Default_Program_Folder("dbfeeder").string(), error);
    if (!folder) {
        std::cerr << "dbfeeder: " << error << "\n";
        return folder;
    }
    if (!command.dir) {
        if (const auto trelmo = platform::User_Program_Folder(platform::Executable_Folder(), "trelmo"))
            dbfeeder::StartSettingsFor(*folder, *trelmo);
    }
    return folder;
}

// One loader per program folder: a second one would store every file again. The lock lives in the
// folder itself and is held until the process ends, however it ends.
bool Lock_Folder(const std::string& folder, platform::InstanceLock& lock) {
    switch (lock.Acquire("dbfeeder", folder)) {
        case platform::InstanceLock::Result::Acquired:
            return true;
        case platform::InstanceLock::Result::HeldElsewhere:
            std::cerr << "dbfeeder: another dbfeeder already runs in " << folder << "\n";
            return false;
        case platform::InstanceLock::Result::Failed:
            break;
    }
    std::cerr << "dbfeeder: cannot lock " << folder << "dbfeeder.lock\n";
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    platform::RaiseDescriptorLimit();  // the hard limit, not the 1024 a service starts with
    const std::vector<std::string> raw(argv + 1, argv + argc);
    if (common::PrintVersionIfAsked("dbfeeder", raw, std::cout))
        return 0;
    // Wrong arguments are reported before any display is needed, unless Qt's own options are among
    // them.
    const bool qt_options = std::any_of(raw.begin(), raw.end(), dbfeeder::IsQtOption);
    if (dbfeeder::WantsNoWindow(raw) || (!qt_options && !dbfeeder::ParseCommandLine(raw).error.empty())) {
        const dbfeeder::CommandLine command = dbfeeder::ParseCommandLine(raw);
        if (command.help && command.error.empty()) {
            std::cout << dbfeeder::Usage();
            return 0;
        }
        const std::optional<std::string> folder = Prepare(command);
        if (!folder)
            return 2;
        platform::InstanceLock lock;
        if (!Lock_Folder(*folder, lock))
            return 1;
        QCoreApplication app(argc, argv);
        return dbfeeder::Run_Headless(*folder);
    }
    QApplication app(argc, argv);  // takes Qt's own options (-platform ...) off the list
    common::InstallQtTranslations(app);
    std::vector<std::string> args;
    for (const QString& arg : QApplication::arguments().mid(1))
        args.push_back(arg.toStdString());
    const std::optional<std::string> folder = Prepare(dbfeeder::ParseCommandLine(args));
    if (!folder)
        return 2;
    platform::InstanceLock lock;
    return Lock_Folder(*folder, lock) ? dbfeeder::Run_Window(*folder) : 1;
}
