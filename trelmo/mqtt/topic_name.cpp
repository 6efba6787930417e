/*
 * Converts names to single MQTT topic levels and back, and extracts the meter name from the topic
 * of a poll request. Topic_Level and Level_Name share Escaped, so what one writes the other can
 * read.
 */
#include "trelmo/mqtt/topic_name.h"

#include "platform/ascii/ascii_text.h"

namespace trelmo {
namespace {

// Covers the level separator, the wildcards and control bytes. '%' is included because it starts
// an escape itself.
bool Escaped(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F || byte == '%' || byte == '/' || byte == '+' || byte == '#';
}

}  // namespace

std::string Topic_Level(std::string_view name) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string level;
    level.reserve(name.size());
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (!Escaped(byte)) {
            level += c;
            continue;
        }
        // "A/1" becomes "A%2F1".
        level += '%';
        level += kDigits[byte >> 4];
        level += kDigits[byte & 0x0F];
    }
    return level;
}

std::optional<std::string> Level_Name(std::string_view level) {
    std::string name;
    for (std::size_t i = 0; i < level.size(); ++i) {
        const auto byte = static_cast<unsigned char>(level[i]);
        if (byte != '%') {
            // A byte that Topic_Level would have escaped makes the level invalid.
            if (Escaped(byte))
                return std::nullopt;
            name += level[i];
            continue;
        }
        // Two digits must follow: "%2" fails, "%2F" passes.
        if (i + 2 >= level.size())
            return std::nullopt;
        const int high = platform::HexDigit(level[i + 1]);
        const int low = platform::HexDigit(level[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        name += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return name;
}

std::optional<std::string> TopicNames::Poll_Request_Meter(std::string_view topic) const {
    const std::string head = prefix + "/devices/";
    constexpr std::string_view kTail = "/controls/Opros_DEV/on";
    // The <= rejects an empty name and keeps the length computed below from wrapping.
    if (topic.size() <= head.size() + kTail.size() || !topic.starts_with(head) || !topic.ends_with(kTail))
        return std::nullopt;
    const std::string_view level = topic.substr(head.size(), topic.size() - head.size() - kTail.size());
    if (level.find('/') != std::string_view::npos)
        return std::nullopt;
    return Level_Name(level);
}

}  // namespace trelmo
