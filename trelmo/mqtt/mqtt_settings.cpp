/*
 * Reads the MQTT section into settings that are ready to use, replacing missing entries by
 * defaults and forcing some numbers into range. The password comes last and goes through
 * Open_Password, which either decrypts it or encrypts a plain one in the file. Failures are
 * returned as text in problem.
 */
#include "trelmo/mqtt/mqtt_settings.h"

#include <algorithm>

#include "platform/ini/ini_file.h"
#include "trelmo/model/password_protection.h"

namespace trelmo {
namespace {

// The password in the clear; a plain one is written back encrypted first.
std::optional<std::string> Open_Password(platform::IniFile& ini, const std::string& path,
                                         const std::string& key_path, const std::string& stored,
                                         std::optional<std::string>& problem) {
    // A protected password needs the key that exists already, so none is created here; a new key
    // could not open it. On failure the caller ends up with an empty password.
    if (IsProtectedPassword(stored)) {
        const std::optional<PasswordKey> key = PasswordKey::Load(key_path);
        std::optional<std::string> password = key ? key->Unprotect(stored) : std::nullopt;
        if (!password)
            problem = "the MQTT password cannot be opened with " + key_path;
        return password;
    }
    // From here on the password is plain and is returned in every case. A missing key or a failed
    // save is reported, but the password still serves this run.
    const std::optional<PasswordKey> key = PasswordKey::LoadOrCreate(key_path);
    if (!key) {
        problem = "the MQTT password stays in the clear: no key in " + key_path;
        return stored;
    }
    ini.WriteString(kMqttSection, "Password", key->Protect(stored));
    if (!ini.Save(path))
        problem = "the MQTT password stays in the clear: " + path + " could not be written";
    return stored;
}

}  // namespace

MqttSettingsRead Read_Mqtt_Settings(const std::string& path, const std::string& key_path,
                                    const std::string& host_name) {
    MqttSettingsRead read;
    std::optional<platform::IniFile> file = platform::IniFile::Load(path);
    if (!file) {
        read.problem = path + " cannot be read";
        return read;
    }
    platform::IniFile& ini = *file;
    MqttSettings& s = read.settings;
    // Supplies the defaults declared in MqttSettings, so they are stated in one place.
    const MqttSettings d;
    s.Enabled = ini.ReadBool(kMqttSection, "Enabled", d.Enabled);
    s.Host = ini.ReadString(kMqttSection, "Host", d.Host);
    s.Port = ini.ReadInteger(kMqttSection, "Port", d.Port);
    s.ClientId = ini.ReadString(kMqttSection, "ClientId", "trelmo-" + host_name);
    s.User = ini.ReadString(kMqttSection, "User", d.User);
    s.Tls = ini.ReadBool(kMqttSection, "Tls", d.Tls);
    s.CaFile = ini.ReadString(kMqttSection, "CaFile", d.CaFile);
    s.CertFile = ini.ReadString(kMqttSection, "CertFile", d.CertFile);
    s.KeyFile = ini.ReadString(kMqttSection, "KeyFile", d.KeyFile);
    s.Prefix = ini.ReadString(kMqttSection, "Prefix", d.Prefix);
    // Held to the three MQTT levels: 7 becomes 2 and -1 becomes 0.
    s.Qos = std::clamp(ini.ReadInteger(kMqttSection, "Qos", d.Qos), 0, 2);
    s.Retain = ini.ReadBool(kMqttSection, "Retain", d.Retain);
    s.KeepAlive = std::max(ini.ReadInteger(kMqttSection, "KeepAlive", d.KeepAlive), 5);
    s.Discovery = ini.ReadBool(kMqttSection, "Discovery", d.Discovery);
    s.ReconnectMin = std::max(ini.ReadInteger(kMqttSection, "ReconnectMin", d.ReconnectMin), 1);
    // ReconnectMin must be read first, as it is the lower bound here: a minimum of 10 with a
    // maximum of 5 gives 10 for both.
    s.ReconnectMax = std::max(ini.ReadInteger(kMqttSection, "ReconnectMax", d.ReconnectMax), s.ReconnectMin);
    const std::string stored = ini.ReadString(kMqttSection, "Password", "");
    if (!stored.empty())
        s.Password = Open_Password(ini, path, key_path, stored, read.problem).value_or("");
    return read;
}

}  // namespace trelmo
