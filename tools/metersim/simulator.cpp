/*
 * Builds the simulated lines from a SimConfig and finds them again by name or meter reference. The
 * constructor takes endpoints, then meters, then numbers and faults, because the later steps look
 * up what the earlier ones made, and it throws when a name matches nothing. Telephones and
 * StationRefs hold plain pointers to the elements of lines_, which is a deque so that adding lines
 * at the end leaves the existing ones in place.
 */
#include "tools/metersim/simulator.h"

#include <stdexcept>

namespace metersim {

Simulator::Simulator(const SimConfig& config, SimClock::Source host) : clock_(std::move(host)) {
    if (config.start_time)
        clock_.Set(*config.start_time);
    if (config.freeze)
        clock_.Freeze();
    for (const EndpointSpec& endpoint : config.endpoints) {
        if (FindLine(endpoint.name))
            throw std::invalid_argument("two endpoints named " + endpoint.name);
        // An endpoint rate of 0 means no pacing and is kept; only a negative one falls back to the
        // common rate.
        lines_.push_back(
            {endpoint, Bus(endpoint.baud >= 0 ? endpoint.baud : config.baud), endpoint.mode, 0, {}});
    }
    for (const MeterSpec& meter : config.meters) {
        Line* line = FindLine(meter.endpoint);
        if (!line)
            throw std::invalid_argument("meter " + meter.setup.address +
                                        " names no endpoint: " + meter.endpoint);
        // An address need only be unique on its own line.
        for (Station& other : line->bus.Stations()) {
            if (other.meter->Setup().address == meter.setup.address)
                throw std::invalid_argument("two meters " + meter.setup.address + " on " + meter.endpoint);
        }
        line->bus.Add(meter.setup);
    }
    for (const NumberSpec& number : config.numbers) {
        Line* gsm = FindLine(number.gsm);
        Line* site = FindLine(number.site);
        if (!gsm || gsm->endpoint.kind != EndpointKind::kGsm)
            throw std::invalid_argument("number " + number.number + " names no GSM line: " + number.gsm);
        // Any kind of line will do as the site, not just kSite.
        if (!site)
            throw std::invalid_argument("number " + number.number + " names no line: " + number.site);
        gsm->telephones.push_back({number, site});
    }
    for (const FaultSpec& fault : config.faults) {
        const std::vector<StationRef> stations = FindStations(fault.meter);
        if (stations.empty())
            throw std::invalid_argument("fault for no meter: " + fault.meter);
        // Replaces what an earlier entry set, so a fault for "*" has to come before those for
        // single meters if they are to keep their own.
        for (const StationRef& ref : stations)
            ref.station->fault = ParseFault(fault.tokens);
    }
}

Line* Simulator::FindLine(std::string_view name) {
    for (Line& line : lines_) {
        if (line.endpoint.name == name)
            return &line;
    }
    return nullptr;
}

std::vector<StationRef> Simulator::FindStations(std::string_view ref) {
    std::string_view line_name;
    std::string_view address = ref;
    // Splitting at the first colon lets "a:*" mean every meter of line a. An address that itself
    // holds a colon needs the line name in front: "a:0:1" is address "0:1" on line a.
    if (const std::size_t colon = ref.find(':'); colon != std::string_view::npos) {
        line_name = ref.substr(0, colon);
        address = ref.substr(colon + 1);
    }
    std::vector<StationRef> found;
    for (Line& line : lines_) {
        if (!line_name.empty() && line.endpoint.name != line_name)
            continue;
        for (Station& station : line.bus.Stations()) {
            if (address == "*" || station.meter->Setup().address == address)
                found.push_back({&line, &station});
        }
    }
    return found;
}

// The meters stay owned by their stations; the result only points to them.
std::vector<MeterRef> Simulator::Meters(const std::vector<StationRef>& stations) {
    std::vector<MeterRef> meters;
    for (const StationRef& ref : stations)
        meters.push_back({ref.line->endpoint.name, ref.station->meter.get()});
    return meters;
}

}  // namespace metersim
