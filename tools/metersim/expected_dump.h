#pragma once
// What the meters answer right now, for tests and benchmarks to compare a poller's results with.
//
// ExpectedJson: one line of JSON,
//   {"time":"YYYY-MM-DD hh:mm:ss","meters":[{"endpoint":..,"address":..,"seed":..,"limit_kw":..,
//     "link":<answer to
//     "R">,"entries":[{"no":1,"name":"Psum","request":"=M","answer":..,"value":12.34},..]}]}
// Each entry carries "value" (number, decoded as in meter.h's Expected), "text" (text answers) or
// "date" ("YYYY-MM-DD hh:mm:ss"). Answer bytes 0..255 are written as the code points 0..255.
//
// ProfileListing: one line per meter and record,
//   <endpoint>:<address> <record> <data after "?"> <profile file line>
// where the file line is "dd.mm.yy hh:nn;<kWh>;<kW>;-;-;" for the half hour the record holds, as a
// poller writes it with ratios 1 (and the DTR option set exactly when the meter has dtr).

#include <cstdint>
#include <string>
#include <vector>

#include "tools/metersim/meter.h"

namespace metersim {

struct MeterRef {
    std::string endpoint;
    Meter* meter = nullptr;
};

std::string ExpectedJson(const std::vector<MeterRef>& meters, std::int64_t now);
std::string ProfileListing(const std::vector<MeterRef>& meters, std::int64_t now);

}  // namespace metersim
