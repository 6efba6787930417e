#pragma once
// The broker link through libmosquitto, on the caller's thread (no thread of the library's own).

#include <chrono>
#include <optional>
#include <string>

#include "trelmo/mqtt/broker_link.h"

struct mosquitto;
struct mosquitto_message;

namespace trelmo {

class MosquittoLink final : public BrokerLink {
  public:
    MosquittoLink(const MqttSettings& settings, LinkEvents& events);
    ~MosquittoLink();
    MosquittoLink(const MosquittoLink&) = delete;
    MosquittoLink& operator=(const MosquittoLink&) = delete;

    std::optional<std::string> Connect(const std::string& will_topic) override;
    bool Publish(const std::string& topic, const std::string& payload, int qos, bool retain) override;
    bool Subscribe(const std::string& pattern, int qos) override;
    std::optional<std::string> Step(std::chrono::milliseconds wait) override;
    void Close(std::chrono::milliseconds limit) override;

  private:
    static void On_Connect(mosquitto*, void* link, int code);
    static void On_Publish(mosquitto*, void* link, int mid);
    static void On_Message(mosquitto*, void* link, const mosquitto_message* message);
    static void On_Log(mosquitto*, void* link, int level, const char* text);
    // The library's code as a reason, with the last error it logged (TLS errors say more there).
    std::string Reason(int code) const;

    const MqttSettings& settings_;
    LinkEvents& events_;
    mosquitto* mosq_ = nullptr;
    std::string last_error_;
};

}  // namespace trelmo
