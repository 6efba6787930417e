/*
 * Reads the server's settings from an ini file over the struct's own defaults: each key passes the
 * field's current value as its fallback, so a file that names only Port changes the port and keeps
 * the rest.
 */
#include "trelmo/opcua/opcua_settings.h"

#include "platform/ini/ini_file.h"

namespace trelmo {

OpcUaSettings Load_OpcUa_Settings(const std::string& path) {
    OpcUaSettings settings;
    const std::optional<platform::IniFile> ini = platform::IniFile::Load(path);
    if (!ini)
        return settings;
    constexpr char kSection[] = "OpcUa";
    settings.Enabled = ini->ReadBool(kSection, "Enabled", settings.Enabled);
    settings.Port = ini->ReadInteger(kSection, "Port", settings.Port);
    settings.Address = ini->ReadString(kSection, "Address", settings.Address);
    settings.Anonymous = ini->ReadBool(kSection, "Anonymous", settings.Anonymous);
    return settings;
}

}  // namespace trelmo
