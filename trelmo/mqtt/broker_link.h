#pragma once
// One connection to a broker as the publisher drives it, from its own thread alone: connect,
// publish, subscribe and a step that does the network work and calls back. A lost connection is
// not retried by the link; the publisher makes a new one. The program's links are libmosquitto's
// (MosquittoLink); tests give theirs.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "trelmo/mqtt/mqtt_settings.h"

namespace trelmo {

struct LinkEvents {
    // The broker's answer to the connection: 0 accepted, else refused with the broker's reason.
    std::function<void(int code, const std::string& reason)> connected;
    // A message of the link has gone out (QoS 0) or was acknowledged.
    std::function<void()> published;
    std::function<void(const std::string& topic, const std::string& payload)> message;
};

class BrokerLink {
  public:
    virtual ~BrokerLink() = default;
    // Opens the connection with the will "offline" (retained) on `will_topic`; the broker's answer
    // comes through `connected`. Empty when under way, else why not.
    virtual std::optional<std::string> Connect(const std::string& will_topic) = 0;
    // False when the message cannot be taken (no connection, a bad topic).
    virtual bool Publish(const std::string& topic, const std::string& payload, int qos, bool retain) = 0;
    virtual bool Subscribe(const std::string& pattern, int qos) = 0;
    // Does the network work due within `wait`, calling the events; empty while the connection
    // holds, else why it ended.
    virtual std::optional<std::string> Step(std::chrono::milliseconds wait) = 0;
    // Sends what is queued (for at most `limit`), then disconnects.
    virtual void Close(std::chrono::milliseconds limit) = 0;
};

// Makes a link for one connection attempt; the settings and events outlive it, and the events are
// called from its Step only.
using LinkFactory =
    std::function<std::unique_ptr<BrokerLink>(const MqttSettings& settings, LinkEvents& events)>;

}  // namespace trelmo
