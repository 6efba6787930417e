#pragma once
// The topics the publisher writes and reads. A meter or tag name becomes one topic level: "%",
// "/", "+", "#", the control characters (0x00..0x1F) and DEL are written "%XX" with two
// upper-case hexadecimal digits, every other byte (UTF-8 included) as it is. So "Ввод 1/2" is
// "Ввод 1%2F2"; no name can break out of its level or act as a wildcard, and the rule reverses.

#include <optional>
#include <string>
#include <string_view>

namespace trelmo {

std::string Topic_Level(std::string_view name);
// The name of an escaped level; empty when the text holds a bad "%XX" or a byte escaping forbids.
std::optional<std::string> Level_Name(std::string_view level);

struct TopicNames {
    std::string prefix;  // used as it is, so a site may give it levels of its own

    std::string Status() const { return prefix + "/status"; }
    std::string Device(std::string_view meter) const { return prefix + "/devices/" + Topic_Level(meter); }
    std::string Device_Meta(std::string_view meter) const { return Device(meter) + "/meta"; }
    std::string Control(std::string_view meter, std::string_view tag) const {
        return Device(meter) + "/controls/" + Topic_Level(tag);
    }
    std::string Meta(std::string_view meter, std::string_view tag) const {
        return Control(meter, tag) + "/meta";
    }
    std::string Error(std::string_view meter, std::string_view tag) const {
        return Control(meter, tag) + "/meta/error";
    }
    // The one topic the publisher subscribes to: a poll request for any meter.
    std::string Poll_Requests() const { return prefix + "/devices/+/controls/Opros_DEV/on"; }
    // The meter a poll request names, unescaped; empty when the topic is not a poll request.
    std::optional<std::string> Poll_Request_Meter(std::string_view topic) const;
};

}  // namespace trelmo
