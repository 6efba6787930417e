/*
 * Hands a request frame to the first station with its address and sends that meter's answer
 * through the station's fault.
 */
#include "tools/metersim/bus.h"

#include <utility>

namespace metersim {

Station& Bus::Add(MeterSetup setup, Fault fault) {
    const std::uint64_t noise = setup.seed;
    return stations_.emplace_back(
        Station{std::make_unique<Meter>(std::move(setup)), std::move(fault), noise});
}

Reply Bus::Handle(std::string_view frame, std::int64_t meter_time) {
    const auto request = ParseRequest(frame);
    if (!request)
        return {};
    // With duplicate addresses the station added first answers and the later ones stay silent.
    for (Station& station : stations_) {
        if (station.meter->Setup().address == request->address)
            return ApplyFault(station.fault, request->command, station.meter->Answer(*request, meter_time),
                              station.noise);
    }
    return {};
}

}  // namespace metersim
