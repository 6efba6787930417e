// trelmo: the polling server. Parses the options, enters the program folder and runs the server.

#include <QCoreApplication>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "trelmo/app/command_line.h"
#include "trelmo/app/headless_server.h"
#include "trelmo/app/program_folder.h"

int main(int argc, char** argv) {
    const trelmo::CommandLine options =
        trelmo::Parse_Command_Line(std::vector<std::string>(argv + 1, argv + argc));
    if (!options.error.empty()) {
        std::cerr << "trelmo: " << options.error << "\n" << trelmo::Usage();
        return 2;
    }
    if (options.help) {
        std::cout << trelmo::Usage();
        return 0;
    }
    if (!options.headless) {
        std::cerr << "trelmo: the window is not available yet. Run the server without it: "
                     "trelmo --headless [--dir DIR]\n";
        return 2;
    }
    const std::filesystem::path dir =
        options.dir ? std::filesystem::path(*options.dir) : trelmo::Executable_Folder();
    if (const auto problem = trelmo::Enter_Program_Folder(dir)) {
        std::cerr << "trelmo: " << *problem << "\n";
        return 1;
    }

    QCoreApplication app(argc, argv);
    return trelmo::Run_Headless(std::filesystem::current_path());
}
