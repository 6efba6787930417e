#pragma once
// Start-up configuration from the command line and configuration files (see usage.cpp for the
// syntax; a file holds the same options, one per line, without the leading "--").

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/metersim/meter.h"

namespace metersim {

// How a line endpoint behaves apart from its meters:
//   normal  serves every connection
//   refuse  TCP: nothing listens, connects are refused, current connections are closed
//   drop    TCP: connections are closed as soon as they are accepted
//   stall   the line takes requests and never answers
enum class LineMode { kNormal, kRefuse, kDrop, kStall };

enum class EndpointKind { kTcp, kPty };

struct EndpointSpec {
    std::string name;
    EndpointKind kind = EndpointKind::kTcp;
    std::string host;  // TCP
    std::string port;  // TCP, as given (0: any free port)
    std::string link;  // pty: symbolic link to the slave device, empty for none
    int baud = -1;     // -1: the common rate
    LineMode mode = LineMode::kNormal;
};

struct MeterSpec {
    std::string endpoint;
    MeterSetup setup;
};

struct FaultSpec {
    std::string meter;  // as the control command takes it
    std::vector<std::string> tokens;
};

struct SimConfig {
    enum class Action { kRun, kHelp, kPrintExpected, kPrintProfile };
    Action action = Action::kRun;
    std::vector<EndpointSpec> endpoints;
    std::vector<MeterSpec> meters;
    std::vector<FaultSpec> faults;
    int baud = 9600;
    std::string control;  // "" none, HOST:PORT, or a Unix socket path (contains "/")
    std::optional<std::int64_t> start_time;
    bool freeze = false;
};

// Arguments without the program name; throws std::invalid_argument with a message.
SimConfig ParseArguments(const std::vector<std::string>& args);

std::optional<LineMode> ParseLineMode(std::string_view text);
std::string_view LineModeName(LineMode mode);

}  // namespace metersim
