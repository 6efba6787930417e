#pragma once
// Serial device names as the meter and modem lists store them ("\\.\COM3") and the device
// paths they stand for here.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// n of "\\.\COMn" or "COMn" (any case, n from 1 to 256); empty for any other text.
std::optional<int> ComPortNumber(std::string_view name);

// Which device path each COM number means; the program fills it from its settings.
class DeviceNameTable {
  public:
    void Map(int com_number, std::string path);
    // A COM name goes to its mapped path, or to /dev/ttyS{n-1} when it has none; any other
    // text is already a path.
    std::string Resolve(std::string_view name) const;

  private:
    std::map<int, std::string> paths_;
};

}  // namespace platform
