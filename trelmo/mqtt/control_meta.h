#pragma once
// What the publisher says about its controls and meters besides their values: the meta JSON of
// each control and meter, and the discovery configs dashboards take sensors from.

#include <string>
#include <string_view>

#include "trelmo/mqtt/topic_name.h"

namespace trelmo {

enum class ControlType { Value, Text, Switch };

struct ControlInfo {
    std::string meter;  // the meter's branch name in the address space
    std::string tag;    // the leaf's name
    std::string title;  // the catalogue text
    std::string units;
    ControlType type = ControlType::Value;
    bool readonly = true;
    int order = 0;  // place among the meter's controls, from 0
};

struct DeviceInfo {
    std::string name;
    std::string type;     // the Russian name of the meter, as the list gives it
    std::string address;  // the meter's address on its line
    std::string channel;  // port or host:port
};

// `text` as a JSON string, quotes included.
std::string Json_Text(std::string_view text);

// {"type": ..., "units": ..., "title": {"ru": ...}, "readonly": ..., "order": n}
std::string Control_Meta_Json(const ControlInfo& control);
// {"name": ..., "type": ..., "address": ..., "channel": ...}
std::string Device_Meta_Json(const DeviceInfo& device);

// The unit a catalogue text names in brackets, such as "(кВт·ч)", written the way dashboards
// expect ("kWh"); the mains frequency in Hz. Empty when the text names none.
std::string Catalogue_Units(std::string_view comment);

// A sensor's classes as dashboards know them, by unit; empty texts for a unit they have none for.
struct SensorClass {
    std::string device_class;
    std::string state_class;
};
SensorClass Sensor_Class(std::string_view units);

// The discovery topic and config of a control: one sensor, grouped by meter as a device, available
// while the publisher's status reads "online". `client_id` keeps sensors of several servers apart.
std::string Discovery_Topic(std::string_view client_id, const ControlInfo& control);
std::string Discovery_Config_Json(const TopicNames& names, std::string_view client_id,
                                  const ControlInfo& control, const DeviceInfo& device);

}  // namespace trelmo
