#pragma once
// The operating-system side of the simulator: TCP ports and pseudo-terminals that carry the lines,
// and the control socket. Each endpoint lists the descriptors it wants watched and writes what its
// sessions have due; line_server.cpp runs the poll loop over them.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/metersim/session.h"
#include "tools/metersim/simulator.h"

namespace metersim {

struct PollEntry {
    int fd = -1;
    short events = 0;
    std::function<void(short revents, SteadyTime now)> on_ready;
};

class Endpoint {
  public:
    virtual ~Endpoint() = default;
    // "name=kind:address" for the ready line.
    virtual std::string Describe() const = 0;
    // Takes up mode changes and drop requests of control commands.
    virtual void Follow() {}
    virtual void Prepare(std::vector<PollEntry>& entries) = 0;
    virtual void Flush(SteadyTime now) = 0;
    virtual std::optional<SteadyTime> NextDue() const = 0;
};

// Each throws std::runtime_error when the endpoint cannot be opened.
std::unique_ptr<Endpoint> OpenTcpLine(Line& line, const SimClock& clock);
std::unique_ptr<Endpoint> OpenPtyLine(Line& line, const SimClock& clock);
// A pseudo-terminal with a GSM modem on it, dialling the line's numbers.
std::unique_ptr<Endpoint> OpenGsmLine(Line& line, const SimClock& clock);
// HOST:PORT on a loopback address, or a Unix socket path (anything with a "/").
std::unique_ptr<Endpoint> OpenControl(const std::string& address, Simulator& sim);

}  // namespace metersim
