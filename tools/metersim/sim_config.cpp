/*
 * Turns the command line into a SimConfig and throws std::invalid_argument at the first thing it
 * cannot accept. Parser::Parse cuts arguments into keys and values for Option, which File feeds
 * too, so a file's options take effect at the place where its config option stands. Option stores
 * plain settings itself and passes compound ones to the helpers above it, which cut them up with
 * Split and check numbers with Number. Whether the names in different options fit together, such
 * as a meter's endpoint, is left to the Simulator.
 */
#include "tools/metersim/sim_config.h"

#include <charconv>
#include <fstream>
#include <stdexcept>

#include "tools/metersim/civil_time.h"
#include "tools/metersim/deterministic_hash.h"
#include "tools/metersim/fault.h"

namespace metersim {
namespace {

// Indexed by LineMode in both ParseLineMode and LineModeName, so the order must follow the enum:
// kStall is 3 and gives "stall".
constexpr std::string_view kModeNames[] = {"normal", "refuse", "drop", "stall"};

// Keeps empty pieces and returns at least one: "a,,b" gives "a", "" and "b", and empty text gives
// one empty string. Callers rely on this when they take parts.front() unchecked.
std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(separator, from);
        parts.emplace_back(text.substr(from, at - from));
        if (at == std::string_view::npos)
            return parts;
        from = at + 1;
    }
}

// The whole text must be a decimal number within low..high, both included. from_chars stops at the
// first character it cannot use, so "9600x" yields 9600 but fails the test on the end pointer.
// Empty text, a leading "+" or blank, and values too big for long long are reported through the
// error code.
long long Number(std::string_view what, std::string_view text, long long low, long long high) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        throw std::invalid_argument("bad " + std::string(what) + ": " + std::string(text));
    return value;
}

// [NAME=]VALUE[,option...]: the name, the value and the options.
struct Named {
    std::string name;
    std::string value;
    std::vector<std::string> options;
};

// Commas are cut first, so an "=" inside an option is not taken for the one after the name:
// "a=h:1,baud=1200" gives name "a", value "h:1" and option "baud=1200".
Named SplitNamed(std::string_view text) {
    Named named;
    std::vector<std::string> parts = Split(text, ',');
    std::string& head = parts.front();
    if (const std::size_t eq = head.find('='); eq != std::string::npos) {
        named.name = head.substr(0, eq);
        head.erase(0, eq + 1);
    }
    named.value = head;
    named.options.assign(parts.begin() + 1, parts.end());
    return named;
}

// The caller must have set endpoint.kind, since it decides whether creg= and the modes are
// accepted. Options apply from left to right, so a repeated one overrides the earlier.
void EndpointOptions(EndpointSpec& endpoint, const std::vector<std::string>& options) {
    for (const std::string& option : options) {
        if (option.starts_with("creg=") && endpoint.kind == EndpointKind::kGsm) {
            endpoint.creg = static_cast<int>(Number("creg", std::string_view(option).substr(5), 0, 9));
        } else if (option.starts_with("baud=")) {
            endpoint.baud =
                static_cast<int>(Number("baud", std::string_view(option).substr(5), 0, 4'000'000));
        } else if (const auto mode = ParseLineMode(option)) {
            if (endpoint.kind != EndpointKind::kTcp && *mode != LineMode::kNormal &&
                *mode != LineMode::kStall)
                throw std::invalid_argument("a pty can only be normal or stall: " + option);
            endpoint.mode = *mode;
        } else {
            throw std::invalid_argument("unknown endpoint option " + option);
        }
    }
}

EndpointSpec TcpEndpoint(std::string_view text) {
    Named named = SplitNamed(text);
    EndpointSpec endpoint;
    endpoint.kind = EndpointKind::kTcp;
    // The last colon separates the port, so the host may contain colons itself: "::1:4001" gives
    // host "::1" and port "4001".
    const std::size_t colon = named.value.rfind(':');
    if (colon == std::string::npos)
        throw std::invalid_argument("--tcp needs HOST:PORT: " + std::string(text));
    endpoint.host = named.value.substr(0, colon);
    endpoint.port = named.value.substr(colon + 1);
    Number("port", endpoint.port, 0, 65535);
    // Unnamed TCP endpoints go by their port, so two of them with the same port, 0 included, clash
    // when the Simulator checks for duplicate names.
    endpoint.name = named.name.empty() ? endpoint.port : named.name;
    EndpointOptions(endpoint, named.options);
    return endpoint;
}

// A value of "-" or nothing means no symbolic link. The index counts pty and gsm endpoints
// together, named ones too, so an unnamed one after two others becomes "pty2".
EndpointSpec PtyEndpoint(std::string_view text, int index, EndpointKind kind) {
    Named named = SplitNamed(text);
    EndpointSpec endpoint;
    endpoint.kind = kind;
    endpoint.link = named.value == "-" ? "" : named.value;
    endpoint.name = named.name.empty() ? "pty" + std::to_string(index) : named.name;
    EndpointOptions(endpoint, named.options);
    return endpoint;
}

EndpointSpec SiteEndpoint(std::string_view text) {
    Named named = SplitNamed(text);
    // A site has no value besides its own name, so a "NAME=" prefix is refused rather than dropped
    // unnoticed.
    if (!named.name.empty() || named.value.empty())
        throw std::invalid_argument("--site needs NAME[,baud=N]: " + std::string(text));
    EndpointSpec endpoint;
    endpoint.kind = EndpointKind::kSite;
    endpoint.name = named.value;
    EndpointOptions(endpoint, named.options);
    return endpoint;
}

DialAnswer ParseDialAnswer(std::string_view text) {
    if (text == "connect")
        return DialAnswer::kConnect;
    if (text == "busy")
        return DialAnswer::kBusy;
    if (text == "nocarrier")
        return DialAnswer::kNoCarrier;
    if (text == "silence")
        return DialAnswer::kSilence;
    throw std::invalid_argument("unknown dial answer " + std::string(text));
}

GatewayFault ParseGatewayFault(std::string_view text) {
    if (text == "none")
        return GatewayFault::kNone;
    if (text == "badcrc")
        return GatewayFault::kBadCrc;
    if (text == "wrongnumber")
        return GatewayFault::kWrongNumber;
    if (text == "twopackets")
        return GatewayFault::kTwoPackets;
    throw std::invalid_argument("unknown gateway fault " + std::string(text));
}

// GSM:NUMBER=SITE[,gateway|modem][,answers=A+B+...][,fault=KIND]
NumberSpec NumberEntry(std::string_view text) {
    // The first colon and the first "=" enclose the telephone number: "g:123=s,modem" gives line
    // "g", number "123" and site "s". An "=" before the colon is refused because the length eq -
    // colon - 1 would wrap around.
    const std::size_t colon = text.find(':');
    const std::size_t eq = text.find('=');
    if (colon == std::string_view::npos || eq == std::string_view::npos || eq < colon)
        throw std::invalid_argument("--number needs GSM:NUMBER=SITE[,options]: " + std::string(text));
    NumberSpec number;
    number.gsm = text.substr(0, colon);
    number.number = text.substr(colon + 1, eq - colon - 1);
    std::vector<std::string> parts = Split(text.substr(eq + 1), ',');
    number.site = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string& option = parts[i];
        if (option == "gateway" || option == "modem") {
            number.gateway = option == "gateway";
        } else if (option.starts_with("answers=")) {
            // The list replaces the default single connect. It cannot end up empty, because
            // "answers=" alone yields one empty answer, which ParseDialAnswer rejects.
            number.answers.clear();
            for (const std::string& answer : Split(std::string_view(option).substr(8), '+'))
                number.answers.push_back(ParseDialAnswer(answer));
        } else if (option.starts_with("fault=")) {
            number.fault = ParseGatewayFault(std::string_view(option).substr(6));
        } else {
            throw std::invalid_argument("unknown number option " + option);
        }
    }
    return number;
}

// ENDPOINT:ADDR:PASSWORD[,seed=N][,dtr]; address and password have fixed lengths, so they may
// hold any character, blanks and colons included.
MeterSpec MeterEntry(std::string_view text) {
    const std::size_t colon = text.find(':');
    // The length is tested first so that the indexing stays in range. In "a:001:00000" the first
    // colon is at 1, the address at 2..4, the second colon at 5 and the password at 6..10; its
    // size of 11 is the least allowed, and a comma must come next if anything does.
    if (colon == std::string_view::npos || text.size() < colon + 10 || text[colon + 4] != ':' ||
        (text.size() > colon + 10 && text[colon + 10] != ',')) {
        throw std::invalid_argument("--meter needs ENDPOINT:AAA:PPPPP[,options]: " + std::string(text));
    }
    MeterSpec endpoint;
    endpoint.endpoint = text.substr(0, colon);
    endpoint.setup.address = text.substr(colon + 1, 3);
    endpoint.setup.password = text.substr(colon + 5, 5);
    endpoint.setup.seed = SeedFromAddress(endpoint.setup.address);
    const std::string_view options = text.size() > colon + 10 ? text.substr(colon + 11) : "";
    // Split would turn empty options into one empty string, which would be refused as unknown,
    // hence the empty vector.
    for (const std::string& option : options.empty() ? std::vector<std::string>{} : Split(options, ',')) {
        if (option.starts_with("seed="))
            endpoint.setup.seed =
                static_cast<std::uint32_t>(Number("seed", std::string_view(option).substr(5), 0, 0xFFFFFFFF));
        else if (option == "dtr")
            endpoint.setup.dtr = true;
        else
            throw std::invalid_argument("unknown meter option " + option);
    }
    return endpoint;
}

// METER=KIND[,option...]
FaultSpec FaultEntry(std::string_view text) {
    // Searches backwards from the first comma, or from the end if there is none. An "=" in later
    // options is thus passed over and one in the meter's address is kept: "A=1=x,n=2" gives meter
    // "A=1" and tokens "x" and "n=2".
    const std::size_t eq = text.rfind('=', text.find(','));
    if (eq == std::string_view::npos)
        throw std::invalid_argument("--fault needs METER=KIND[,options]: " + std::string(text));
    FaultSpec endpoint{std::string(text.substr(0, eq)), Split(text.substr(eq + 1), ',')};
    ParseFault(endpoint.tokens);  // reject it now rather than after the endpoints are up
    return endpoint;
}

class Parser {
  public:
    SimConfig Parse(const std::vector<std::string>& args) {
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& arg = args[i];
            if (!arg.starts_with("--"))
                throw std::invalid_argument("unexpected argument " + arg);
            std::string key = arg.substr(2);
            std::string value;
            // Only the first "=" ends the key, so "--tcp=a=h:1" passes on "a=h:1" whole. Without
            // one, the next argument becomes the value even if it starts with "--".
            if (const std::size_t eq = key.find('='); eq != std::string::npos) {
                value = key.substr(eq + 1);
                key.erase(eq);
            } else if (TakesValue(key)) {
                if (i + 1 >= args.size())
                    throw std::invalid_argument(arg + " needs a value");
                value = args[++i];
            }
            Option(key, value);
        }
        // Done once all options are read, so that mode-letters reaches every meter wherever it
        // stands among the arguments or in a file.
        for (MeterSpec& meter : config_.meters)
            meter.setup.letters = letters_;
        return std::move(config_);
    }

  private:
    // Names the flags; a key not listed here counts as taking a value, even an unknown one, which
    // Option then rejects.
    static bool TakesValue(std::string_view key) {
        return !(key == "help" || key == "freeze" || key == "print-expected" || key == "print-profile");
    }

    // Endpoints, meters, numbers and faults accumulate in the order given. The baud rate, time,
    // control address, mode letters and action keep the last value, so an option after a config
    // file overrides the file's.
    void Option(const std::string& key, const std::string& value) {
        if (key == "help")
            config_.action = SimConfig::Action::kHelp;
        else if (key == "print-expected")
            config_.action = SimConfig::Action::kPrintExpected;
        else if (key == "print-profile")
            config_.action = SimConfig::Action::kPrintProfile;
        else if (key == "freeze")
            config_.freeze = true;
        else if (key == "tcp")
            config_.endpoints.push_back(TcpEndpoint(value));
        else if (key == "pty")
            config_.endpoints.push_back(PtyEndpoint(value, pty_count_++, EndpointKind::kPty));
        else if (key == "gsm")
            config_.endpoints.push_back(PtyEndpoint(value, pty_count_++, EndpointKind::kGsm));
        else if (key == "site")
            config_.endpoints.push_back(SiteEndpoint(value));
        else if (key == "number")
            config_.numbers.push_back(NumberEntry(value));
        else if (key == "meter")
            config_.meters.push_back(MeterEntry(value));
        else if (key == "fault")
            config_.faults.push_back(FaultEntry(value));
        else if (key == "baud")
            config_.baud = static_cast<int>(Number("baud", value, 0, 4'000'000));
        else if (key == "control")
            config_.control = value;
        else if (key == "time")
            config_.start_time = Time(value);
        else if (key == "mode-letters")
            letters_ = Letters(value);
        else if (key == "config")
            File(value);
        else
            throw std::invalid_argument("unknown option --" + key);
    }

    static std::int64_t Time(const std::string& value) {
        const auto time = ParseCivil(value);
        if (!time)
            throw std::invalid_argument("bad time (YYYY-MM-DDThh:mm:ss): " + value);
        return *time;
    }

    static ModeLetters Letters(const std::string& value) {
        if (value == "latin")
            return ModeLetters::kLatin;
        if (value == "cp1251")
            return ModeLetters::kCp1251;
        throw std::invalid_argument("--mode-letters is latin or cp1251: " + value);
    }

    // Lines "option value" or "option"; blank lines and lines starting with "#" are skipped.
    void File(const std::string& path) {
        // A config line inside a file leads back here through Option, so depth_ counts the files
        // now open. The ninth level is refused, which stops a file that includes itself.
        if (++depth_ > 8)
            throw std::invalid_argument("configuration files include each other: " + path);
        std::ifstream in(path);
        if (!in)
            throw std::invalid_argument("cannot read " + path);
        std::string line;
        while (std::getline(in, line)) {
            // getline removes only the "\n"; without this, CRLF line ends would carry a "\r" into
            // the values.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const std::size_t start = line.find_first_not_of(" \t");
            if (start == std::string::npos || line[start] == '#')
                continue;
            const std::size_t end = line.find_first_of(" \t", start);
            const std::string key = line.substr(start, end - start);
            const std::size_t value_start =
                end == std::string::npos ? end : line.find_first_not_of(" \t", end);
            // Trailing blanks stay in the value, since a meter's password may end in them.
            std::string value = value_start == std::string::npos ? "" : line.substr(value_start);
            if (TakesValue(key) && value.empty())
                throw std::invalid_argument(path + ": " + key + " needs a value");
            Option(key, value);
        }
        --depth_;
    }

    SimConfig config_;
    ModeLetters letters_ = ModeLetters::kLatin;
    int pty_count_ = 0;
    int depth_ = 0;
};

}  // namespace

SimConfig ParseArguments(const std::vector<std::string>& args) {
    return Parser().Parse(args);
}

std::optional<LineMode> ParseLineMode(std::string_view text) {
    for (std::size_t i = 0; i < std::size(kModeNames); ++i) {
        if (kModeNames[i] == text)
            return static_cast<LineMode>(i);
    }
    return std::nullopt;
}

std::string_view LineModeName(LineMode mode) {
    return kModeNames[static_cast<std::size_t>(mode)];
}

std::string_view EndpointKindName(EndpointKind kind) {
    // Indexed by EndpointKind, so the order must follow the enum.
    constexpr std::string_view kNames[] = {"tcp", "pty", "gsm", "site"};
    return kNames[static_cast<std::size_t>(kind)];
}

}  // namespace metersim
