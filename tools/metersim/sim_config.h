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

// kGsm: a pseudo-terminal with a GSM modem on it, dialling sites; kSite: meters reached only by
// telephone, with no endpoint of their own.
enum class EndpointKind { kTcp, kPty, kGsm, kSite };

struct EndpointSpec {
    std::string name;
    EndpointKind kind = EndpointKind::kTcp;
    std::string host;  // TCP
    std::string port;  // TCP, as given (0: any free port)
    std::string link;  // pty: symbolic link to the slave device, empty for none
    int baud = -1;     // -1: the common rate
    LineMode mode = LineMode::kNormal;
    int creg = 1;  // GSM: the registration state answered to "AT+CREG?"
};

enum class DialAnswer { kConnect, kBusy, kNoCarrier, kSilence };

// Faults of a gateway's answer packets: a header CRC one off, a packet number that was never sent,
// or the answer before (an empty packet at first) and this one together in one piece.
enum class GatewayFault { kNone, kBadCrc, kWrongNumber, kTwoPackets };

// A number a GSM line can dial, and what answers there.
struct NumberSpec {
    std::string gsm;
    std::string number;
    std::string site;     // the line whose meters the call reaches
    bool gateway = true;  // a Mercury-228 gateway; otherwise a modem in front of the bus
    std::vector<DialAnswer> answers{DialAnswer::kConnect};  // one per dial; the last one repeats
    GatewayFault fault = GatewayFault::kNone;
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
    std::vector<NumberSpec> numbers;
    int baud = 9600;
    std::string control;  // "" none, HOST:PORT, or a Unix socket path (contains "/")
    std::optional<std::int64_t> start_time;
    bool freeze = false;
};

// Arguments without the program name; throws std::invalid_argument with a message.
SimConfig ParseArguments(const std::vector<std::string>& args);

std::optional<LineMode> ParseLineMode(std::string_view text);
std::string_view LineModeName(LineMode mode);
std::string_view EndpointKindName(EndpointKind kind);

}  // namespace metersim
