/*
 * Builds the JSON texts and the discovery topic that describe meters and their controls. The JSON
 * is joined by hand, so each text that varies passes through Json_Text for its quotes and escapes.
 * The functions keep no state between calls, but they depend on each other's spelling:
 * Sensor_Class looks up units as Catalogue_Units writes them, and Discovery_Topic and
 * Discovery_Config_Json must use the same Unique_Id for a control.
 */
#include "trelmo/mqtt/control_meta.h"

#include <array>
#include <cstdio>
#include <utility>

namespace trelmo {
namespace {

std::string_view Type_Name(ControlType type) {
    switch (type) {
        case ControlType::Text:
            return "text";
        case ControlType::Switch:
            return "switch";
        case ControlType::Value:
            break;
    }
    return "value";
}

// A name as part of a unique id: letters and digits kept, every other byte "_XX", so ids joined
// with "-" stay apart.
std::string Id_Part(std::string_view name) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string part;
    for (const char c : name) {
        // Where char is signed, a byte from 0x80 up is negative, and shifting it would index
        // before the start of kDigits.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')) {
            part += c;
            continue;
        }
        // The underscore is escaped as well ("_" becomes "_5F"), so one in the result always
        // starts an escape: "T1 A" gives "T1_20A".
        part += '_';
        part += kDigits[byte >> 4];
        part += kDigits[byte & 0x0F];
    }
    return part;
}

std::string Unique_Id(std::string_view client_id, const ControlInfo& control) {
    // A "-" inside a name becomes "_2D", so meter "a-b" with tag "c" ends in "a_2Db-c", while
    // meter "a" with tag "b-c" ends in "a-b_2Dc".
    return Id_Part(client_id) + "-" + Id_Part(control.meter) + "-" + Id_Part(control.tag);
}

}  // namespace

std::string Json_Text(std::string_view text) {
    std::string json = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (byte < 0x20) {
            std::array<char, 8> escaped{};
            std::snprintf(escaped.data(), escaped.size(), "\\u%04x", byte);
            json += escaped.data();
        } else {
            json += c;
        }
    }
    return json + "\"";
}

std::string Control_Meta_Json(const ControlInfo& control) {
    return std::string("{\"type\": ") + Json_Text(Type_Name(control.type)) +
           ", \"units\": " + Json_Text(control.units) + ", \"title\": {\"ru\": " + Json_Text(control.title) +
           "}, \"readonly\": " + (control.readonly ? "true" : "false") +
           ", \"order\": " + std::to_string(control.order) + "}";
}

std::string Device_Meta_Json(const DeviceInfo& device) {
    return "{\"name\": " + Json_Text(device.name) + ", \"type\": " + Json_Text(device.type) +
           ", \"address\": " + Json_Text(device.address) + ", \"channel\": " + Json_Text(device.channel) +
           "}";
}

std::string Catalogue_Units(std::string_view comment) {
    // Longest first: "(кВт·ч)" must not read as "(кВт".
    static constexpr std::pair<std::string_view, std::string_view> kUnits[] = {
        {"(кВт·ч)", "kWh"}, {"(Вт·ч)", "Wh"}, {"(кВАр)", "kvar"}, {"(ВАр)", "var"},
        {"(кВт)", "kW"},    {"(Вт)", "W"},    {"(А)", "A"},       {"(В)", "V"}};
    // The order of the table decides, not the order in the text: a comment naming both "(В)" and
    // "(А)" gives "A".
    for (const auto& [text, units] : kUnits)
        if (comment.find(text) != std::string_view::npos)
            return std::string(units);
    // Tried only when no bracketed unit was found, and only at the very start of the text.
    if (comment.starts_with("Частота"))
        return "Hz";
    return {};
}

SensorClass Sensor_Class(std::string_view units) {
    // Energy counters only grow, hence "total_increasing"; the other units are momentary readings.
    // Units are compared exactly, case included, and one that is not listed gives two empty texts,
    // on which Discovery_Config_Json leaves both classes out.
    static constexpr std::array<std::pair<std::string_view, std::pair<std::string_view, std::string_view>>, 9>
        kClasses = {{{"kWh", {"energy", "total_increasing"}},
                     {"Wh", {"energy", "total_increasing"}},
                     {"kW", {"power", "measurement"}},
                     {"W", {"power", "measurement"}},
                     {"kvar", {"reactive_power", "measurement"}},
                     {"var", {"reactive_power", "measurement"}},
                     {"A", {"current", "measurement"}},
                     {"V", {"voltage", "measurement"}},
                     {"Hz", {"frequency", "measurement"}}}};
    for (const auto& [unit, classes] : kClasses)
        if (unit == units)
            return {std::string(classes.first), std::string(classes.second)};
    return {};
}

// The escaping in Unique_Id also turns "/", "+" and "#" into codes, so a name can neither add a
// topic level nor put a wildcard into the topic.
std::string Discovery_Topic(std::string_view client_id, const ControlInfo& control) {
    return "homeassistant/sensor/" + Unique_Id(client_id, control) + "/config";
}

std::string Discovery_Config_Json(const TopicNames& names, std::string_view client_id,
                                  const ControlInfo& control, const DeviceInfo& device) {
    const SensorClass classes = Sensor_Class(control.units);
    std::string json = "{\"name\": " + Json_Text(control.tag) +
                       ", \"unique_id\": " + Json_Text(Unique_Id(client_id, control)) +
                       ", \"state_topic\": " + Json_Text(names.Control(control.meter, control.tag));
    if (!control.units.empty())
        json += ", \"unit_of_measurement\": " + Json_Text(control.units);
    if (!classes.device_class.empty())
        json += ", \"device_class\": " + Json_Text(classes.device_class) +
                ", \"state_class\": " + Json_Text(classes.state_class);
    json += ", \"availability\": [{\"topic\": " + Json_Text(names.Status()) +
            ", \"payload_available\": \"online\", \"payload_not_available\": \"offline\"}]";
    // Built from the client id and the meter without the tag, so all controls of one meter carry
    // the same identifier and are grouped as one device.
    json += ", \"device\": {\"identifiers\": [" +
            Json_Text(Id_Part(client_id) + "-" + Id_Part(control.meter)) +
            "], \"name\": " + Json_Text(device.name) + ", \"model\": " + Json_Text(device.type) +
            ", \"manufacturer\": \"trelmo\"}}";
    return json;
}

}  // namespace trelmo
