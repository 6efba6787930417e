#pragma once
// The section "[Mqtt]" of "cnf.ini". The broker password is kept there encrypted under
// "SEB_2.key", as the meter passwords are; a password typed in plain is taken once and written
// back encrypted.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace trelmo {

inline constexpr char kMqttSection[] = "Mqtt";

struct MqttSettings {
    bool Enabled = false;
    std::string Host = "127.0.0.1";
    int32_t Port = 1883;
    std::string ClientId;  // "trelmo-<host name>" when the file has none
    std::string User;
    std::string Password;  // in the clear, in memory only
    bool Tls = false;
    std::string CaFile;
    std::string CertFile;
    std::string KeyFile;
    std::string Prefix = "trelmo";
    int32_t Qos = 1;
    bool Retain = true;
    int32_t KeepAlive = 30;  // seconds
    bool Discovery = false;
    // The waits between connection attempts, in seconds: the first, doubled up to the last.
    int32_t ReconnectMin = 1;
    int32_t ReconnectMax = 60;
};

struct MqttSettingsRead {
    MqttSettings settings;
    // What went wrong with the password (no key, a damaged line, the rewrite failed); the
    // settings then carry none.
    std::optional<std::string> problem;
};

// Reads the section of the ini file at `path`; `key_path` is the key file, `host_name` makes the
// default client id. A plain password is rewritten encrypted (the key file made when missing).
MqttSettingsRead Read_Mqtt_Settings(const std::string& path, const std::string& key_path,
                                    const std::string& host_name);

}  // namespace trelmo
