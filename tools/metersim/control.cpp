/*
 * Runs one control command against the simulator and turns the outcome into text. RunControlLine
 * splits the line into words and Execute picks the command; the helpers refuse bad input by
 * throwing, and RunControlLine turns that into the one error line. Commands act by changing shared
 * state, such as a station's fault, a line's mode and drop counter, the clock or the quit flag,
 * and the endpoints act on the line state later.
 */
#include "tools/metersim/control.h"

#include <stdexcept>
#include <vector>

#include "tools/metersim/civil_time.h"

namespace metersim {
namespace {

// Blank-separated words; double quotes keep blanks, so an address of blanks can be named.
std::vector<std::string> Words(std::string_view line) {
    // A quote counts only at the start of a word: "" gives an empty word, while a"b c" gives the
    // two words a"b and c". CR counts as a blank, so lines ending in CR LF work too.
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        std::string word;
        if (line[i] == '"') {
            const std::size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos)
                throw std::invalid_argument("unclosed quote");
            word = line.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return words;
}

// The result is never empty, so callers may loop over it or pass it on without a check of their
// own.
std::vector<StationRef> Stations(Simulator& sim, const std::string& ref) {
    std::vector<StationRef> stations = sim.FindStations(ref);
    if (stations.empty())
        throw std::invalid_argument("no meter " + ref);
    return stations;
}

Line& LineNamed(Simulator& sim, const std::string& name) {
    Line* line = sim.FindLine(name);
    if (!line)
        throw std::invalid_argument("no endpoint " + name);
    return *line;
}

// Both limits include the command word itself, and words must not be empty.
void Need(const std::vector<std::string>& words, std::size_t low, std::size_t high) {
    if (words.size() < low || words.size() > high)
        throw std::invalid_argument("wrong number of words for " + words[0]);
}

std::string Status(Simulator& sim) {
    std::string out =
        "clock " + FormatCivil(sim.Clock().Now()) + (sim.Clock().Frozen() ? " frozen" : "") + "\n";
    for (Line& line : sim.Lines()) {
        out += "endpoint " + line.endpoint.name + " " + std::string(EndpointKindName(line.endpoint.kind)) +
               " mode=" + std::string(LineModeName(line.mode)) + " baud=" + std::to_string(line.bus.Baud()) +
               "\n";
        for (Station& station : line.bus.Stations())
            out += "meter " + line.endpoint.name + ":" + station.meter->Setup().address +
                   " seed=" + std::to_string(station.meter->Setup().seed) +
                   " fault=" + DescribeFault(station.fault) + "\n";
    }
    return out;
}

// A bare "clock" changes nothing and only reports. Each accepted form ends with the resulting
// time, so the client sees what its command did.
std::string ClockCommand(Simulator& sim, const std::vector<std::string>& words) {
    Need(words, 1, 3);
    SimClock& clock = sim.Clock();
    if (words.size() == 2 && words[1] == "freeze")
        clock.Freeze();
    else if (words.size() == 2 && words[1] == "run")
        clock.Run();
    else if (words.size() == 3 && words[1] == "set") {
        const auto time = ParseCivil(words[2]);
        if (!time)
            throw std::invalid_argument("bad time (YYYY-MM-DDThh:mm:ss): " + words[2]);
        clock.Set(*time);
    } else if (words.size() != 1)
        throw std::invalid_argument("clock [set TIME | freeze | run]");
    return FormatCivil(clock.Now()) + (clock.Frozen() ? " frozen" : "") + "\n";
}

std::string Execute(Simulator& sim, const std::vector<std::string>& words) {
    // There is a first word, because RunControlLine has already returned for a blank line.
    const std::string& command = words[0];
    if (command == "help") {
        return "status | fault METER KIND [ms=N] [bytes=N] [count=N] [cmd=TEXT] | endpoint NAME "
               "normal|refuse|drop|stall | drop NAME | clock [set TIME|freeze|run] | expected [METER] | "
               "profile METER | quit\n";
    }
    if (command == "status") {
        Need(words, 1, 1);
        return Status(sim);
    }
    if (command == "fault") {
        // The command, the meter, the kind and up to four options.
        Need(words, 3, 7);
        // Parsed before any station is touched, so a mistake in the fault text leaves all meters
        // as they were. One reference can match several stations, and each gets its own copy.
        const Fault fault = ParseFault({words.begin() + 2, words.end()});
        for (const StationRef& ref : Stations(sim, words[1]))
            ref.station->fault = fault;
        return "";
    }
    if (command == "endpoint") {
        Need(words, 3, 3);
        Line& line = LineNamed(sim, words[1]);
        const auto mode = ParseLineMode(words[2]);
        if (!mode)
            throw std::invalid_argument("mode is normal, refuse, drop or stall");
        // Refusing and dropping act on connections, which a pseudo-terminal does not have. The
        // mode is checked before it is stored, so a refused command keeps the old one.
        if (line.endpoint.kind != EndpointKind::kTcp && *mode != LineMode::kNormal &&
            *mode != LineMode::kStall)
            throw std::invalid_argument("a pty can only be normal or stall");
        line.mode = *mode;
        return "";
    }
    if (command == "drop") {
        Need(words, 2, 2);
        Line& line = LineNamed(sim, words[1]);
        if (line.endpoint.kind != EndpointKind::kTcp)
            throw std::invalid_argument("only TCP connections can be dropped");
        // A counter rather than a flag: the TCP endpoint compares it with the value it saw last,
        // so nobody has to reset it. Two drops before the endpoint looks act as one.
        ++line.drops;
        return "";
    }
    if (command == "clock")
        return ClockCommand(sim, words);
    if (command == "expected") {
        Need(words, 1, 2);
        // Without a meter the reference is "*".
        return ExpectedJson(Simulator::Meters(Stations(sim, words.size() == 2 ? words[1] : "*")),
                            sim.Clock().Now()) +
               "\n";
    }
    if (command == "profile") {
        Need(words, 2, 2);
        return ProfileListing(Simulator::Meters(Stations(sim, words[1])), sim.Clock().Now());
    }
    if (command == "quit") {
        // Only raises the flag; the command still returns normally and is answered with "ok".
        sim.quit = true;
        return "";
    }
    throw std::invalid_argument("unknown command " + command + " (try help)");
}

}  // namespace

std::string RunControlLine(Simulator& sim, std::string_view line) {
    // Exceptions end here, so a bad command costs the client an error line and does not reach the
    // endpoint that called. Output gathered before the throw is lost.
    try {
        const std::vector<std::string> words = Words(line);
        // A blank line gets no answer at all, not even "ok".
        if (words.empty())
            return "";
        return Execute(sim, words) + "ok\n";
    } catch (const std::exception& e) {
        return std::string("error: ") + e.what() + "\n";
    }
}

}  // namespace metersim
