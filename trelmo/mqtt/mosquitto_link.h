#pragma once
// One connection to the broker through libmosquitto, driven by the caller's thread alone (no
// thread of the library's own): connect, publish, subscribe and a loop step that does the network
// work and calls back. A lost connection is not retried here; the caller makes a new link.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "trelmo/mqtt/mqtt_settings.h"

struct mosquitto;
struct mosquitto_message;

namespace trelmo {

struct LinkEvents {
    // The broker's answer to the connection: 0 accepted, else refused with the broker's reason.
    std::function<void(int code, const std::string& reason)> connected;
    // A message of the link has gone out (QoS 0) or was acknowledged.
    std::function<void()> published;
    std::function<void(const std::string& topic, const std::string& payload)> message;
};

class MosquittoLink {
  public:
    // The events must outlive the link; they are called from Step only.
    MosquittoLink(const MqttSettings& settings, LinkEvents& events);
    ~MosquittoLink();
    MosquittoLink(const MosquittoLink&) = delete;
    MosquittoLink& operator=(const MosquittoLink&) = delete;

    // Opens the connection with `will` ("offline", retained) on `will_topic`; the broker's answer
    // comes through `connected`. Empty when under way, else why not.
    std::optional<std::string> Connect(const std::string& will_topic);
    // False when the library refused it (no connection, a bad topic).
    bool Publish(const std::string& topic, const std::string& payload, int qos, bool retain);
    bool Subscribe(const std::string& pattern, int qos);
    // Does the network work due within `wait`; empty while the connection holds, else why it ended.
    std::optional<std::string> Step(std::chrono::milliseconds wait);
    // Sends what is queued (at most `limit`), then disconnects.
    void Close(std::chrono::milliseconds limit);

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
