/*
 * Builds the table by asking the ini file for 256 fixed key names in turn, so other keys in the
 * section have no effect.
 */
#include "trelmo/app/com_port_names.h"

#include <optional>

#include "platform/ini/ini_file.h"

namespace trelmo {
namespace {

constexpr char kSection[] = "ComPorts";
constexpr int kLastComPort = 256;

}  // namespace

platform::DeviceNameTable Load_Com_Port_Names(const std::string& ini_path) {
    platform::DeviceNameTable names;
    const std::optional<platform::IniFile> ini = platform::IniFile::Load(ini_path);
    if (!ini)
        return names;
    for (int n = 1; n <= kLastComPort; ++n) {
        // The "" default lets one test cover a missing key and an empty one.
        std::string path = ini->ReadString(kSection, "COM" + std::to_string(n), "");
        if (!path.empty())
            names.Map(n, std::move(path));
    }
    return names;
}

}  // namespace trelmo
