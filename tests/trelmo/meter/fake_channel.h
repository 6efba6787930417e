#pragma once
// A channel that records every frame sent and answers from a script of meters.

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "tests/trelmo/meter/transcript.h"
#include "trelmo/meter/channel.h"
#include "trelmo/meter/frame.h"

namespace trelmo {

// Answers by the request's address and command: meters[address][command] is the answer after "~" and
// the address, sent with its sum and carriage return. A missing address or command gets no answer.
using MeterScript = std::map<std::string, std::map<std::string, std::string>>;
using Responder = std::function<std::string(const std::string& request)>;

inline Responder Answer_From(MeterScript meters) {
    return [meters = std::move(meters)](const std::string& request) -> std::string {
        // "#", three address characters, five password characters, command, sum, carriage return
        const std::string address = request.substr(1, 3);
        const std::string command = request.substr(9, request.size() - 12);
        const auto meter = meters.find(address);
        if (meter == meters.end())
            return {};
        const auto answer = meter->second.find(command);
        return answer == meter->second.end() ? std::string() : Close_Frame("~" + address + answer->second);
    };
}

class FakeChannel final : public Channel {
  public:
    FakeChannel(Transcript& transcript, Responder responder)
        : transcript_(transcript), responder_(std::move(responder)) {}

    void Start() override { transcript_.Add("start"); }
    bool Open_Port() override {
        if (!open_ok)
            transcript_.Add("open failed");
        return open_ok;
    }
    std::string Open_Error() const override { return "No such file or directory"; }
    bool Setup_Port(TSET4TM&) override { return true; }
    void Set_Timeouts(TimeoutMode mode, const TSET4TM&) override {
        transcript_.Add("timeouts " + std::to_string(static_cast<int>(mode)));
    }
    void Set_Timeout_Profil(int milliseconds) override { Timeout_Profil = milliseconds; }
    void Send_Packet(const std::string& frame) override {
        transcript_.Add("-> " + Show_Frame(frame));
        pending_ = responder_(frame);
        if (on_send)
            on_send(frame);
    }
    std::string Read_Packet() override {
        transcript_.Add("<- " + (pending_.empty() ? std::string("(nothing)") : Show_Frame(pending_)));
        return std::exchange(pending_, {});
    }
    void Close() override { transcript_.Add("close"); }

    bool open_ok = true;
    int Timeout_Profil = 0;
    std::function<void(const std::string& frame)> on_send;

  private:
    Transcript& transcript_;
    Responder responder_;
    std::string pending_;
};

}  // namespace trelmo
