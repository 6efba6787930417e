#pragma once
// Everything the simulator simulates, apart from sockets and terminals: the clock, the lines with
// their meters and modes. The control commands change it; the endpoints follow it.

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "tools/metersim/bus.h"
#include "tools/metersim/expected_dump.h"
#include "tools/metersim/sim_clock.h"
#include "tools/metersim/sim_config.h"

namespace metersim {

struct Line;

// A number a GSM line dials, with the line of meters it reaches.
struct Telephone {
    NumberSpec call;
    Line* site = nullptr;
    std::size_t dials = 0;
};

struct Line {
    EndpointSpec endpoint;
    Bus bus;
    LineMode mode = LineMode::kNormal;
    unsigned drops = 0;  // drop requests so far; the endpoint closes its connections when it grows
    std::vector<Telephone> telephones;  // a GSM line's numbers
};

struct StationRef {
    Line* line = nullptr;
    Station* station = nullptr;
};

class Simulator {
  public:
    // Throws std::invalid_argument when a meter or fault names an unknown line.
    explicit Simulator(const SimConfig& config, SimClock::Source host = HostLocalSeconds);

    SimClock& Clock() { return clock_; }
    std::deque<Line>& Lines() { return lines_; }
    Line* FindLine(std::string_view name);
    // "LINE:AAA" (one meter), "AAA" (that address on every line) or "*" (every meter).
    std::vector<StationRef> FindStations(std::string_view ref);
    static std::vector<MeterRef> Meters(const std::vector<StationRef>& stations);

    bool quit = false;

  private:
    SimClock clock_;
    std::deque<Line> lines_;
};

}  // namespace metersim
