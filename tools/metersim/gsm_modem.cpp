/*
 * Switches incoming bytes between a command parser and the session of the current call, depending
 * on online_. In command mode Receive collects text up to a carriage return, Command answers it,
 * and Dial may create call_, which then takes the bytes. Modem texts wait in output_ while the far
 * end is asked for its own, and TakeDue and NextDue merge the two. An escape clears only online_,
 * so call_ outlives it until a hang-up, a new connection or Reset.
 */
#include "tools/metersim/gsm_modem.h"

#include <algorithm>

#include "tools/metersim/bus_session.h"
#include "tools/metersim/gateway_site.h"

namespace metersim {
namespace {

constexpr std::size_t kLongestCommand = 64;
constexpr std::chrono::milliseconds kConnectDelay{200};

}  // namespace

GsmModem::GsmModem(Line& line, const SimClock& clock)
    : line_(line), clock_(clock), output_(line.bus.Baud(), Delivery::kPerByte) {}

void GsmModem::Receive(std::string_view bytes, SteadyTime now) {
    // Matched only when the three characters arrive as one whole chunk; inside longer data they go
    // to the call as ordinary bytes.
    if (bytes == "+++") {
        // The escape, with its guard time: the call stays up in command mode.
        if (online_) {
            online_ = false;
            Say("\r\nOK\r\n", now);
        }
        return;
    }
    if (online_) {
        call_->Receive(bytes, now);
        return;
    }
    for (const char c : bytes) {
        // Skips line feeds and other noise between commands, so a command starts at its first A.
        if (command_.empty() && c != 'A' && c != 'a')
            continue;
        command_ += c;
        if (c == '\r') {
            Command(command_, now);
            command_.clear();
        } else if (command_.size() > kLongestCommand) {
            command_.clear();
        }
    }
}

void GsmModem::Say(const std::string& text, SteadyTime now) {
    output_.Schedule(now + output_.WireTime(1), text);
}

void GsmModem::Command(const std::string& command, SteadyTime now) {
    std::string upper = command.substr(0, command.size() - 1);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    const std::string echo = command + "\r\n";
    if (upper.starts_with("ATD")) {
        Say(echo, now);
        // Drops the three letters and the closing carriage return: "ATD123" plus the return has 7
        // characters, so 3 are taken from position 3, giving "123".
        Dial(command.substr(3, command.size() - 4), now);
    } else if (upper == "AT+CREG?") {
        Say(echo + "+CREG: 0," + std::to_string(line_.endpoint.creg) + "\r\n\r\nOK\r\n", now);
    } else {
        if (upper.starts_with("ATH"))
            call_.reset();
        Say(echo + "OK\r\n", now);
    }
}

void GsmModem::Dial(const std::string& number, SteadyTime now) {
    const auto telephone = std::find_if(line_.telephones.begin(), line_.telephones.end(),
                                        [&](const Telephone& t) { return t.call.number == number; });
    if (telephone == line_.telephones.end()) {
        Say("\r\nNO CARRIER\r\n", now);
        return;
    }
    const std::vector<DialAnswer>& answers = telephone->call.answers;
    // Each dial uses the next scripted answer and the last one repeats: with two answers, the
    // third dial takes index min(2, 1) = 1.
    const DialAnswer answer = answers[std::min(telephone->dials++, answers.size() - 1)];
    switch (answer) {
        case DialAnswer::kConnect:
            if (telephone->call.gateway)
                call_ = std::make_unique<GatewaySite>(telephone->site->bus, clock_, telephone->call.fault,
                                                      line_.bus.Baud());
            else
                call_ = std::make_unique<BusSession>(telephone->site->bus, clock_, Delivery::kPerByte);
            online_ = true;
            output_.Schedule(now + kConnectDelay, "\r\nCONNECT 9600\r\n");
            break;
        case DialAnswer::kBusy:
            Say("\r\nBUSY\r\n", now);
            break;
        case DialAnswer::kNoCarrier:
            Say("\r\nNO CARRIER\r\n", now);
            break;
        case DialAnswer::kSilence:
            break;
    }
}

std::string GsmModem::TakeDue(SteadyTime now) {
    std::string due = output_.TakeDue(now);
    if (call_)
        due += call_->TakeDue(now);
    return due;
}

std::optional<SteadyTime> GsmModem::NextDue() const {
    std::optional<SteadyTime> next = output_.NextDue();
    // Takes the earlier of both times, or whichever one exists; empty only when neither side has
    // output waiting.
    if (const std::optional<SteadyTime> far = call_ ? call_->NextDue() : std::nullopt)
        next = next ? std::min(*next, *far) : far;
    return next;
}

void GsmModem::Reset() {
    command_.clear();
    output_.Clear();
    call_.reset();
    online_ = false;
}

}  // namespace metersim
