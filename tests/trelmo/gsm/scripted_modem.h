#pragma once
// A GSM modem on a fake line: answers AT commands, dials with an outcome scripted per number, and,
// once connected, hands the line to a far end. Every read costs time on the fake clock: an empty
// one the whole read time-out, as a real port would.

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/trelmo/meter/fake_clock.h"
#include "tests/trelmo/meter/transcript.h"
#include "trelmo/meter/channel.h"

namespace trelmo {

enum class DialOutcome { Connect, Busy, NoCarrier, Silence };

class ScriptedModem final : public Channel {
  public:
    explicit ScriptedModem(FakeClock& clock) : clock_(clock) {}

    bool Open_Port() override { return true; }
    bool Setup_Port(TSET4TM&) override { return true; }
    void Set_Timeouts(TimeoutMode mode, const TSET4TM&) override {
        transcript.Add("timeouts " + std::to_string(static_cast<int>(mode)));
    }
    void Set_Timeout_Profil(int) override {}
    void Send_Packet(const std::string& frame) override { Write_Raw(frame); }
    std::string Read_Packet() override { return Read_Raw(2048); }
    void Close() override {}

    void Write_Raw(const std::string& bytes) override {
        transcript.Add("-> " + Show_Frame(bytes));
        // While connected, even text that looks like an AT command is data for the far end; only
        // "+++" gets through to the command replies. Without a far_end the data is recorded and
        // gets no reply.
        if (connected_ && bytes != "+++") {
            if (far_end)
                Queue(far_end(bytes));
            return;
        }
        if (!answers_commands)
            return;
        // Reached only when answers_commands is true, so a mute modem stays connected even after
        // "+++".
        if (bytes == "+++")
            connected_ = false;
        if (bytes.starts_with("ATD")) {
            // Cuts "ATD" and the final carriage return: "ATD123\r" has 7 characters, so 3 are
            // taken from index 3, giving "123". Keys of dial must match that text exactly.
            const std::string number = bytes.substr(3, bytes.size() - 4);
            std::deque<DialOutcome>& script = dial[number];
            // A number without a script got an empty one from the lookup above and stays silent.
            const DialOutcome outcome = script.empty() ? DialOutcome::Silence : script.front();
            if (script.size() > 1)
                script.pop_front();
            Dial(outcome);
            return;
        }
        // Compared with the whole write, so an entry needs its trailing "\r". Dial commands have
        // already returned and cannot be refused this way.
        if (failing.contains(bytes))
            Queue(bytes + "\r\nERROR\r\n");
        else if (bytes == "AT+CREG?\r")
            Queue("AT+CREG?\r\r\n+CREG: 0," + registration + "\r\n\r\nOK\r\n");
        else if (bytes.starts_with("AT") || bytes == "+++")
            Queue(bytes + "\r\nOK\r\n");
    }

    // The requested size is ignored: a reply comes back whole, exactly as it was queued.
    std::string Read_Raw(std::size_t) override {
        if (pending_.empty()) {
            clock_.Sleep(read_timeout);
            return {};
        }
        clock_.Sleep(std::chrono::milliseconds(20));
        std::string chunk = pending_.front();
        pending_.pop_front();
        return chunk;
    }

    // Dial outcomes per number, used in order; the last one repeats.
    std::map<std::string, std::deque<DialOutcome>> dial;
    std::string registration = "1";
    bool answers_commands = true;
    // Commands answered with ERROR.
    std::set<std::string> failing;
    std::function<std::string(const std::string& frame)> far_end;
    std::chrono::milliseconds read_timeout{1100};
    Transcript transcript;

  private:
    void Queue(std::string text) {
        if (!text.empty())
            pending_.push_back(std::move(text));
    }
    void Dial(DialOutcome outcome) {
        switch (outcome) {
            case DialOutcome::Connect:
                Queue("\r\nCONNECT 9600\r\n");
                connected_ = true;
                break;
            case DialOutcome::Busy:
                Queue("\r\nBUSY\r\n");
                break;
            case DialOutcome::NoCarrier:
                Queue("\r\nNO CARRIER\r\n");
                break;
            case DialOutcome::Silence:
                break;
        }
    }

    FakeClock& clock_;
    std::deque<std::string> pending_;
    bool connected_ = false;
};

}  // namespace trelmo
