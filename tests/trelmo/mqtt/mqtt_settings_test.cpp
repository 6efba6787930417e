/*
 * Checks how the MQTT settings are read from an ini file together with the key file that protects
 * the password. Each test works in its own temporary directory, so a key file exists only if
 * reading the settings made one. The order of reads matters: the first read of a plain password
 * rewrites the ini, and later reads depend on the key left beside it.
 */
#include "trelmo/mqtt/mqtt_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "trelmo/model/password_protection.h"

namespace trelmo {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(MqttSettings, DefaultsWithoutTheSection) {
    testsupport::TempDir dir;
    // There is neither a section nor a key file, and that is no problem; the last argument ends up
    // in the client ID.
    const MqttSettingsRead read = Read_Mqtt_Settings(
        dir.Write("cnf.ini", "[UseWebServer]\r\nUseWebServer=1\r\n"), dir.File("SEB_2.key"), "box");
    const MqttSettings& s = read.settings;
    EXPECT_FALSE(read.problem);
    EXPECT_FALSE(s.Enabled);
    EXPECT_EQ(s.Host, "127.0.0.1");
    EXPECT_EQ(s.Port, 1883);
    EXPECT_EQ(s.ClientId, "trelmo-box");
    EXPECT_EQ(s.Prefix, "trelmo");
    EXPECT_EQ(s.Qos, 1);
    EXPECT_TRUE(s.Retain);
    EXPECT_EQ(s.KeepAlive, 30);
    EXPECT_FALSE(s.Discovery);
    EXPECT_FALSE(s.Tls);
    EXPECT_EQ(s.ReconnectMin, 1);
    EXPECT_EQ(s.ReconnectMax, 60);
    EXPECT_EQ(s.Password, "");
}

TEST(MqttSettings, APlainPasswordIsTakenOnceAndWrittenBackEncrypted) {
    testsupport::TempDir dir;
    const std::string ini =
        dir.Write("cnf.ini",
                  "[Mqtt]\r\nEnabled=1\r\nHost=broker.local\r\nUser=meters\r\nPassword=s3cret\r\n"
                  "Qos=7\r\n[Other]\r\nKey=1\r\n");
    const std::string key = dir.File("SEB_2.key");
    const MqttSettingsRead first = Read_Mqtt_Settings(ini, key, "box");
    EXPECT_FALSE(first.problem);
    EXPECT_TRUE(first.settings.Enabled);
    EXPECT_EQ(first.settings.Host, "broker.local");
    EXPECT_EQ(first.settings.Password, "s3cret");
    // The 7 in the file is brought down to 2, the highest quality of service in MQTT.
    EXPECT_EQ(first.settings.Qos, 2);
    const std::string rewritten = dir.Read("cnf.ini");
    EXPECT_THAT(rewritten, Not(HasSubstr("s3cret")));
    EXPECT_THAT(rewritten, HasSubstr("Password=$sb1$"));
    EXPECT_THAT(rewritten, HasSubstr("[Other]\r\nKey=1\r\n"));

    // The second read recovers the password through the key and leaves the file byte for byte as
    // it was.
    const MqttSettingsRead second = Read_Mqtt_Settings(ini, key, "box");
    EXPECT_FALSE(second.problem);
    EXPECT_EQ(second.settings.Password, "s3cret");
    EXPECT_EQ(dir.Read("cnf.ini"), rewritten);
}

TEST(MqttSettings, AnEncryptedPasswordWithoutItsKeyIsAProblemNotAPassword) {
    testsupport::TempDir dir;
    const std::string ini = dir.Write("cnf.ini", "[Mqtt]\r\nPassword=s3cret\r\n");
    ASSERT_FALSE(Read_Mqtt_Settings(ini, dir.File("SEB_2.key"), "box").problem);
    // The read above created the key; without it the stored password cannot be recovered.
    std::filesystem::remove(dir.File("SEB_2.key"));
    const MqttSettingsRead read = Read_Mqtt_Settings(ini, dir.File("SEB_2.key"), "box");
    ASSERT_TRUE(read.problem);
    EXPECT_THAT(*read.problem, HasSubstr("SEB_2.key"));
    EXPECT_EQ(read.settings.Password, "");
}

}  // namespace
}  // namespace trelmo
