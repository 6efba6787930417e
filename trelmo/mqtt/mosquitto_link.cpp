/*
 * Drives one libmosquitto client from the caller's thread, without starting a network thread of
 * its own. Connect opens the connection, and the broker's answer arrives in On_Connect during a
 * later Step. The static callbacks get their object back through the pointer given to
 * mosquitto_new and pass events on to LinkEvents. On_Log keeps the latest error text, which Reason
 * adds to the message of a failed call.
 */
#include "trelmo/mqtt/mosquitto_link.h"

#include <mosquitto.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace trelmo {
namespace {

// The library must be initialised before its other functions are used, and call_once keeps links
// made on different threads from doing it twice.
void Init_Library() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// libmosquitto takes null as "not given", while an empty text would count as a value, such as a
// file name. The pointer is good only as long as `text` lives and stays unchanged.
const char* Or_Null(const std::string& text) {
    return text.empty() ? nullptr : text.c_str();
}

}  // namespace

MosquittoLink::MosquittoLink(const MqttSettings& settings, LinkEvents& events)
    : settings_(settings), events_(events) {
    Init_Library();
    // Without a client id the library makes up a random one, which it allows only with a clean
    // session, the `true` here.
    mosq_ = mosquitto_new(Or_Null(settings.ClientId), true, this);
    if (mosq_ == nullptr)
        throw std::runtime_error("no memory for an MQTT client");
    mosquitto_connect_callback_set(mosq_, &MosquittoLink::On_Connect);
    mosquitto_publish_callback_set(mosq_, &MosquittoLink::On_Publish);
    mosquitto_message_callback_set(mosq_, &MosquittoLink::On_Message);
    mosquitto_log_callback_set(mosq_, &MosquittoLink::On_Log);
}

MosquittoLink::~MosquittoLink() {
    mosquitto_destroy(mosq_);
}

std::optional<std::string> MosquittoLink::Connect(const std::string& will_topic) {
    last_error_.clear();
    int code = MOSQ_ERR_SUCCESS;
    if (!settings_.User.empty())
        code = mosquitto_username_pw_set(mosq_, settings_.User.c_str(), Or_Null(settings_.Password));
    // User, will and TLS must be set before mosquitto_connect, because they take part in opening
    // the connection. The first step that fails skips the rest, and its code becomes the reason
    // returned. The 7 is the length of "offline".
    if (code == MOSQ_ERR_SUCCESS)
        code = mosquitto_will_set(mosq_, will_topic.c_str(), 7, "offline", settings_.Qos, true);
    if (code == MOSQ_ERR_SUCCESS && settings_.Tls) {
        // Without a CA file the system's certificates decide.
        code = mosquitto_tls_set(mosq_, Or_Null(settings_.CaFile),
                                 settings_.CaFile.empty() ? "/etc/ssl/certs" : nullptr,
                                 Or_Null(settings_.CertFile), Or_Null(settings_.KeyFile), nullptr);
    }
    if (code == MOSQ_ERR_SUCCESS)
        code = mosquitto_connect(mosq_, settings_.Host.c_str(), settings_.Port, settings_.KeepAlive);
    if (code != MOSQ_ERR_SUCCESS)
        return Reason(code);
    return std::nullopt;
}

bool MosquittoLink::Publish(const std::string& topic, const std::string& payload, int qos, bool retain) {
    return mosquitto_publish(mosq_, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(),
                             qos, retain) == MOSQ_ERR_SUCCESS;
}

bool MosquittoLink::Subscribe(const std::string& pattern, int qos) {
    return mosquitto_subscribe(mosq_, nullptr, pattern.c_str(), qos) == MOSQ_ERR_SUCCESS;
}

std::optional<std::string> MosquittoLink::Step(std::chrono::milliseconds wait) {
    // The callbacks run inside this call, so the events reach the publisher on its own thread.
    const int code = mosquitto_loop(mosq_, static_cast<int>(wait.count()), 1);
    if (code == MOSQ_ERR_SUCCESS)
        return std::nullopt;
    return Reason(code);
}

void MosquittoLink::Close(std::chrono::milliseconds limit) {
    // The limit is tested between turns of up to 50 ms each, so flushing can overrun it by about
    // one turn. A failed turn means the connection has ended, and there is nothing left to
    // disconnect.
    const auto until = std::chrono::steady_clock::now() + limit;
    while (mosquitto_want_write(mosq_) && std::chrono::steady_clock::now() < until)
        if (mosquitto_loop(mosq_, 50, 1) != MOSQ_ERR_SUCCESS)
            return;
    mosquitto_disconnect(mosq_);
    // One more turn lets the DISCONNECT packet go out; a broker that receives it discards the will
    // instead of publishing "offline".
    mosquitto_loop(mosq_, 50, 1);
}

void MosquittoLink::On_Connect(mosquitto*, void* link, int code) {
    auto& self = *static_cast<MosquittoLink*>(link);
    if (self.events_.connected)
        self.events_.connected(code, code == 0 ? std::string() : mosquitto_connack_string(code));
}

void MosquittoLink::On_Publish(mosquitto*, void* link, int) {
    auto& self = *static_cast<MosquittoLink*>(link);
    if (self.events_.published)
        self.events_.published();
}

void MosquittoLink::On_Message(mosquitto*, void* link, const mosquitto_message* message) {
    auto& self = *static_cast<MosquittoLink*>(link);
    if (!self.events_.message)
        return;
    // Copied by length, because a payload may contain zero bytes, and because the library frees
    // the message after the callback.
    const std::string payload(static_cast<const char*>(message->payload),
                              static_cast<std::size_t>(std::max(message->payloadlen, 0)));
    self.events_.message(message->topic, payload);
}

void MosquittoLink::On_Log(mosquitto*, void* link, int level, const char* text) {
    if (level == MOSQ_LOG_ERR)
        static_cast<MosquittoLink*>(link)->last_error_ = text;
}

std::string MosquittoLink::Reason(int code) const {
    // With MOSQ_ERR_ERRNO the cause is in errno, so it must be read before another call can change
    // it.
    std::string reason = code == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(code);
    if (!last_error_.empty())
        reason += " (" + last_error_ + ")";
    return reason;
}

}  // namespace trelmo
