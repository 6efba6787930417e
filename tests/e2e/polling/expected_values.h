#pragma once
// What metersim says its meters answer (`metersim --print-expected`): per meter and catalogue number,
// the decoded number, the date or the text.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace e2e {

struct ExpectedEntry {
    std::string request;
    std::string answer;  // the frame's bytes
    std::optional<double> value;
    std::optional<std::string> date;  // "YYYY-MM-DD hh:mm:ss"
    std::optional<std::string> text;
};

struct ExpectedMeter {
    std::string link;  // the answer to the link check
    std::map<int, ExpectedEntry> entries;
};

// Meters by "endpoint:address"; empty when the text is not the JSON that metersim prints.
std::map<std::string, ExpectedMeter> Parse_Expected(std::string_view json);

}  // namespace e2e
