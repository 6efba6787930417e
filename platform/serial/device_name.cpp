/*
 * Translates Windows COM port names into device paths. Resolve parses the name with ComPortNumber,
 * then prefers a path stored by Map over the default ttyS name.
 */
#include "platform/serial/device_name.h"

#include <algorithm>

#include "platform/ascii/ascii_text.h"

namespace platform {

namespace {

constexpr std::string_view kDevicePrefix = "\\\\.\\";
constexpr int kLastComNumber = 256;

}  // namespace

std::optional<int> ComPortNumber(std::string_view name) {
    if (name.starts_with(kDevicePrefix)) {
        name.remove_prefix(kDevicePrefix.size());
    }
    if (!StartsWithIgnoringCase(name, "COM")) {
        return std::nullopt;
    }
    const std::string_view digits = name.substr(3);
    // Windows knows "COM3" but no "COM03"; the length check also keeps the sum from overflowing.
    if (digits.empty() || digits.size() > 3 || digits[0] == '0' ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    int number = 0;
    for (const char c : digits) {
        number = number * 10 + (c - '0');
    }
    // Three digits still allow 257 to 999, which are refused here.
    if (number > kLastComNumber) {
        return std::nullopt;
    }
    return number;
}

void DeviceNameTable::Map(int com_number, std::string path) {
    // Mapping a number again replaces its earlier path.
    paths_[com_number] = std::move(path);
}

std::string DeviceNameTable::Resolve(std::string_view name) const {
    const std::optional<int> number = ComPortNumber(name);
    if (!number) {
        // Names that ComPortNumber refuses, such as "COM0" or "COM03", also come back unchanged.
        return std::string(name);
    }
    if (const auto found = paths_.find(*number); found != paths_.end()) {
        return found->second;
    }
    // COM numbers start at 1 and ttyS numbers at 0, so an unmapped COM3 becomes /dev/ttyS2.
    return "/dev/ttyS" + std::to_string(*number - 1);
}

}  // namespace platform
