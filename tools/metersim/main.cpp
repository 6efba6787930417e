// metersim: simulated meters on TCP ports and pseudo-terminals (see usage.cpp).

#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/metersim/endpoints.h"
#include "tools/metersim/line_server.h"
#include "tools/metersim/simulator.h"
#include "tools/metersim/usage.h"

// Parses the arguments, then either prints one result and exits or opens the endpoints and serves
// them until told to stop. The exit status is 0 for a normal end, 2 for std::invalid_argument and
// 1 for other standard exceptions.
int main(int argc, char** argv) {
    using namespace metersim;
    // Runs first so a signal arriving during set-up stays pending until ServeLines takes it from
    // its signalfd, rather than killing the process.
    BlockTerminationSignals();
    try {
        const SimConfig config = ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
        if (config.action == SimConfig::Action::kHelp) {
            std::cout << UsageText();
            return 0;
        }
        Simulator sim(config);
        if (config.action == SimConfig::Action::kPrintExpected) {
            std::cout << ExpectedJson(Simulator::Meters(sim.FindStations("*")), sim.Clock().Now()) << "\n";
            return 0;
        }
        if (config.action == SimConfig::Action::kPrintProfile) {
            std::cout << ProfileListing(Simulator::Meters(sim.FindStations("*")), sim.Clock().Now());
            return 0;
        }
        // Declared after sim, so it is destroyed first, while the lines and clock handed to the
        // endpoints still exist.
        std::vector<std::unique_ptr<Endpoint>> endpoints;
        for (Line& line : sim.Lines()) {
            switch (line.endpoint.kind) {
                case EndpointKind::kTcp:
                    endpoints.push_back(OpenTcpLine(line, sim.Clock()));
                    break;
                case EndpointKind::kPty:
                    endpoints.push_back(OpenPtyLine(line, sim.Clock()));
                    break;
                case EndpointKind::kGsm:
                    endpoints.push_back(OpenGsmLine(line, sim.Clock()));
                    break;
                case EndpointKind::kSite:
                    break;  // reached by telephone only
            }
        }
        if (!config.control.empty())
            endpoints.push_back(OpenControl(config.control, sim));
        std::string ready = "ready";
        for (const auto& endpoint : endpoints)
            ready += " " + endpoint->Describe();
        // Printed only once the endpoints are open; std::endl flushes it, so a program reading the
        // pipe sees it before the loop blocks.
        std::cout << ready << std::endl;
        ServeLines(sim, endpoints);
        return 0;
    } catch (const std::invalid_argument& e) {
        // This type derives from std::exception, so its handler must come first for status 2 to be
        // reached.
        std::cerr << "metersim: " << e.what() << "\n(see metersim --help)\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "metersim: " << e.what() << "\n";
        return 1;
    }
}
