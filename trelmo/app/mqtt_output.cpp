/*
 * Reads the MQTT settings from the program folder and, when the output is switched on, returns a
 * publisher that is already started. The log function is built before it, because a settings
 * problem and the publisher both report through it.
 */
#include "trelmo/app/mqtt_output.h"

#include <QString>
#include <QSysInfo>

#include <cstdio>
#include <utility>

#include "platform/datetime/ole_date.h"
#include "platform/logfile/log_file.h"
#include "trelmo/model/password_protection.h"
#include "trelmo/model/settings_file.h"

namespace trelmo {

namespace {

constexpr char kMqttLogFileName[] = "mqtt.log";

}  // namespace

std::unique_ptr<MqttPublisher> Start_Mqtt(const std::filesystem::path& program_dir, sOPC& root,
                                          TagContext context, bool echo) {
    const std::string settings_path = (program_dir / kSettingsFileName).string();
    MqttSettingsRead read = Read_Mqtt_Settings(settings_path, PasswordKeyPath(settings_path),
                                               QSysInfo::machineHostName().toStdString());
    if (!read.settings.Enabled)
        return nullptr;
    // The log function outlives this call and holds the clock by reference, so the clock must live
    // as long as the publisher.
    platform::TimeSource& clock = context.clock;
    MqttPublisher::Log log = [log_path = (program_dir / kMqttLogFileName).string(), &clock,
                              echo](const std::string& line) {
        platform::AppendLogLine(log_path, platform::FormatDateTimeText(clock.NowLocal()) + ": " + line);
        if (echo) {
            std::printf("trelmo: %s\n", line.c_str());
            std::fflush(stdout);
        }
    };
    // A settings problem does not stop the output. It is logged before Start, so it comes ahead of
    // the lines that starting brings.
    if (read.problem)
        log("MQTT: " + *read.problem);
    auto publisher = std::make_unique<MqttPublisher>(std::move(read.settings), root, std::move(context), log);
    publisher->Start();
    return publisher;
}

}  // namespace trelmo
