#pragma once
// The MQTT output as the program runs it: started when "[Mqtt] Enabled" is on, logging its broker
// state into "mqtt.log" (and, headless, standard output).

#include <filesystem>
#include <memory>

#include "platform/clock/clock.h"
#include "trelmo/mqtt/mqtt_publisher.h"

namespace trelmo {

// The running publisher, or none when the settings leave it off.
std::unique_ptr<MqttPublisher> Start_Mqtt(const std::filesystem::path& program_dir, sOPC& root,
                                          TagContext context, bool echo);

}  // namespace trelmo
