// The MQTT output against a real broker: metersim serves the meters, trelmo polls them headless and
// publishes, and mosquitto_sub, a client nobody here wrote, reads what the broker keeps.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/numfmt/number_format.h"
#include "tests/e2e/mqtt/test_broker.h"
#include "tests/e2e/polling/expected_values.h"
#include "tests/e2e/polling/polling_run.h"
#include "tests/support/child_process.h"
#include "tests/trelmo/web/loopback.h"

namespace e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Under this prefix a meter's values sit at "<meter>/controls/<tag>", with "/meta" and
// "/meta/error" below each of them.
constexpr char kDevices[] = "trelmo/devices/";

// Text that is not JSON and JSON that is not an object, such as an array, both give nullopt, so a
// test can stop with the payload in its message.
std::optional<QJsonObject> Json_Object(const std::string& text) {
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text));
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

// A key that is absent or holds something other than a string gives an empty string, so the
// comparison fails without a crash.
std::string Field(const QJsonObject& object, const char* key) {
    return object.value(key).toString().toStdString();
}

// Counts occurrences that do not overlap, so two on one line count twice. The part must not be
// empty, or the search would stay at the same position for ever.
int Lines_With(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Each test starts its own broker and trelmo; the fixture supplies the simulated meters, their
// list and the settings that join the two.
class MqttOutput : public PollingRun {
  protected:
    void SetUp() override {
        PollingRun::SetUp();
        // The macro ends SetUp if the simulator did not start; without it the port would be looked
        // up in a list that was never filled.
        ASSERT_NO_FATAL_FAILURE(Start_Metersim(sim_));
        bus_port_ = std::stoi(places_.at("bus").substr(places_.at("bus").rfind(':') + 1));
    }

    // One meter is polled automatically, one only on request, and one never answers. The slash in
    // the third name checks how a name is escaped in a topic. The list is valid only after SetUp,
    // which finds the port.
    std::vector<ListedMeter> Meters() const {
        return {{.Name = "Auto",
                 .Port = "127.0.0.1",
                 .Adress_SEB_2 = "001",
                 .params = {1, 9, 12, 15},
                 .PortTCP = bus_port_},
                {.Name = "OnRequest",
                 .Port = "127.0.0.1",
                 .Adress_SEB_2 = "002",
                 .params = {1},
                 .Zapret_Avto_Opros = true,
                 .PortTCP = bus_port_},
                {.Name = "Silent/3",
                 .Port = "127.0.0.1",
                 .Adress_SEB_2 = "003",
                 .params = {1, 15},
                 .PortTCP = bus_port_}};
    }

    // The settings of a run against `broker`, with more "[Mqtt]" keys.
    std::vector<std::string> Settings(const TestBroker& broker,
                                      const std::vector<std::string>& more = {}) const {
        // "[Mqtt]" has to stay the last section, because the extra keys are appended at the end
        // and would otherwise land in another one.
        std::vector<std::string> lines = {"[Save_Obmen_v_File]",
                                          "Save_Obmen_v_File=1",
                                          "[P_S_Q_kVt]",
                                          "P_S_Q_kVt=1",
                                          "[Mqtt]",
                                          "Enabled=1",
                                          "Port=" + std::to_string(broker.Port()),
                                          "ReconnectMax=2"};
        lines.insert(lines.end(), more.begin(), more.end());
        return lines;
    }

    // The same arguments start the simulator and print its expected values. The frozen clock keeps
    // the two in step, however long the test takes.
    const std::vector<std::string> sim_ = {"--tcp",   "bus=127.0.0.1:0", "--meter", "bus:001:00000",
                                           "--meter", "bus:002:00000",   "--meter", "bus:003:00000",
                                           "--fault", "bus:003=silent",  "--time",  "2025-03-05T14:07:00",
                                           "--freeze"};
    int bus_port_ = 0;
};

TEST_F(MqttOutput, PublishesValuesMetaErrorsDiscoveryAndTakesPollRequests) {
    TestBroker broker(dir_, testsupport::Free_Port());
    ASSERT_TRUE(broker.Start());
    ASSERT_NO_FATAL_FAILURE(Start_Trelmo(Meters(), Settings(broker, {"Discovery=1"})));
    const auto expected = Parse_Expected(Metersim_Print(sim_, "--print-expected"));
    const ExpectedMeter& automatic = expected.at("bus:001");

    const std::string control = std::string(kDevices) + "Auto/controls/";
    // The lambda below holds this map by reference, so it judges the newest snapshot each time the
    // wait refreshes it.
    std::map<std::string, std::string> retained;
    // The tags of the automatic meter with the catalogue numbers under which Meters() asks for
    // them and the expected values are listed.
    const std::map<std::string, int> numbers = {{"Psum", 1}, {"Ia", 9}, {"Ua", 12}, {"F", 15}};
    // Compares text with text, the expected value being written with two decimals. A topic the
    // broker does not hold reads as an empty string and so counts as not yet answered.
    const auto as_answered = [&](const std::string& tag) {
        return retained[control + tag] ==
               platform::FormatFixed(*automatic.entries.at(numbers.at(tag)).value, 2);
    };
    // Waits for one snapshot that has all four values of the live meter and the error of the
    // silent one. The checks that follow can then use it without asking the broker again.
    const bool polled = Eventually([&] {
        retained = broker.Retained({"trelmo/#"});
        return std::all_of(numbers.begin(), numbers.end(),
                           [&](const auto& n) { return as_answered(n.first); }) &&
               retained[std::string(kDevices) + "Silent%2F3/controls/Psum/meta/error"] == "r";
    });
    ASSERT_TRUE(polled) << "Psum " << retained[control + "Psum"] << ", Ia " << retained[control + "Ia"]
                        << ", Ua " << retained[control + "Ua"] << ", F " << retained[control + "F"];
    EXPECT_EQ(retained["trelmo/status"], "online");
    // Uses contains because the index operator would add the missing topic to the map.
    EXPECT_FALSE(retained.contains(control + "Psum/meta/error"));
    EXPECT_EQ(retained[std::string(kDevices) + "Silent%2F3/controls/F/meta/error"], "r");
    // As the web page says it once the link check has failed.
    const std::string silent_psum = std::string(kDevices) + "Silent%2F3/controls/Psum";
    // Needs fresh queries: the text replaces the value only after the link check has failed, which
    // the snapshot above may precede.
    EXPECT_TRUE(
        Eventually([&] { return broker.Retained({silent_psum})[silent_psum] == "Нет связи со счетчиком"; }));

    for (const auto& [tag, units] :
         {std::pair{"Psum", "kW"}, std::pair{"Ia", "A"}, std::pair{"Ua", "V"}, std::pair{"F", "Hz"}}) {
        const std::optional<QJsonObject> meta = Json_Object(retained[control + tag + "/meta"]);
        ASSERT_TRUE(meta) << tag << ": " << retained[control + tag + "/meta"];
        EXPECT_EQ(Field(*meta, "units"), units);
        EXPECT_EQ(Field(*meta, "type"), "value");
        EXPECT_TRUE(meta->value("readonly").toBool());
        EXPECT_FALSE(Field(meta->value("title").toObject(), "ru").empty());
    }
    // Opros_DEV is the one control checked here that must be writable, since a poll is requested
    // through it.
    const std::optional<QJsonObject> poll_meta = Json_Object(retained[control + "Opros_DEV/meta"]);
    ASSERT_TRUE(poll_meta);
    EXPECT_EQ(Field(*poll_meta, "type"), "switch");
    EXPECT_FALSE(poll_meta->value("readonly").toBool());
    const std::optional<QJsonObject> device = Json_Object(retained[std::string(kDevices) + "Auto/meta"]);
    ASSERT_TRUE(device);
    EXPECT_EQ(Field(*device, "name"), "Auto");
    EXPECT_EQ(Field(*device, "address"), "001");

    // Discovery: one sensor per tag with the classes of its unit, the meter as its device.
    const std::map<std::string, std::string> configs = broker.Retained({"homeassistant/#"});
    // Keyed by the value topic each sensor points to, so the checks do not depend on how the
    // discovery topics themselves are named.
    std::map<std::string, QJsonObject> by_state;
    for (const auto& [topic, payload] : configs) {
        EXPECT_THAT(topic, StartsWith("homeassistant/sensor/"));
        const std::optional<QJsonObject> config = Json_Object(payload);
        ASSERT_TRUE(config) << topic << ": " << payload;
        by_state[Field(*config, "state_topic")] = *config;
    }
    // A sensor that was not announced gives an empty object here, and its fields then fail as
    // empty strings.
    const QJsonObject psum = by_state[control + "Psum"];
    EXPECT_EQ(Field(psum, "device_class"), "power");
    EXPECT_EQ(Field(psum, "state_class"), "measurement");
    EXPECT_EQ(Field(psum, "unit_of_measurement"), "kW");
    EXPECT_EQ(Field(by_state[control + "Ua"], "device_class"), "voltage");
    EXPECT_EQ(Field(by_state[control + "F"], "device_class"), "frequency");
    // Sensors take their availability from the status topic that is checked as "online" above and
    // as "offline" after the stop.
    EXPECT_EQ(Field(psum.value("availability").toArray().at(0).toObject(), "topic"), "trelmo/status");
    EXPECT_EQ(Field(psum.value("device").toObject(), "name"), "Auto");
    // Sensors of one meter have to share their identifiers, because these are what groups them
    // into one device.
    EXPECT_EQ(psum.value("device").toObject().value("identifiers"),
              by_state[control + "F"].value("device").toObject().value("identifiers"));

    // The on-request meter is polled when asked, and only then.
    const int bus_thread = 1;
    // By now the automatic meter has been polled and published, so an empty list means that the
    // meter on request was left out and not that polling had yet to start.
    EXPECT_TRUE(Commands(bus_thread, "002").empty());
    // Neither "0" nor a "1" followed by more text is a request. Only the third message, exactly
    // "1", is meant to start the poll.
    ASSERT_TRUE(broker.Publish(std::string(kDevices) + "OnRequest/controls/Opros_DEV/on", "0"));
    ASSERT_TRUE(
        broker.Publish(std::string(kDevices) + "OnRequest/controls/Opros_DEV/on", "1\r\nforged line"));
    ASSERT_TRUE(broker.Publish(std::string(kDevices) + "OnRequest/controls/Opros_DEV/on", "1"));
    EXPECT_TRUE(Eventually([&] { return Count(Commands(bus_thread, "002"), "R") >= 1; }));
    EXPECT_TRUE(Eventually([&] {
        // The answer must come back through the broker as well, with the value of the second meter
        // and not of the first.
        return broker.Retained(
                   {std::string(kDevices) +
                    "OnRequest/controls/Psum"})[std::string(kDevices) + "OnRequest/controls/Psum"] ==
               platform::FormatFixed(*expected.at("bus:002").entries.at(1).value, 2);
    }));
    EXPECT_THAT(Read("mqtt.log"),
                HasSubstr("ignored \"0\" on \"trelmo/devices/OnRequest/controls/Opros_DEV/on\""));
    // The line break inside the payload is logged in escaped form, so a message from the bus
    // cannot begin a log line of its own.
    EXPECT_THAT(Read("mqtt.log"), HasSubstr("ignored \"1\\u000d\\u000aforged line\""));
    EXPECT_EQ(Stop_Trelmo(), 0);
    // The broker is still running, so what it keeps now is the last status published for trelmo.
    EXPECT_EQ(broker.Retained({"trelmo/status"})["trelmo/status"], "offline");
}

TEST_F(MqttOutput, AfterAnOutageTheBrokerGetsTheLatestValues) {
    TestBroker broker(dir_, testsupport::Free_Port());
    ASSERT_TRUE(broker.Start());
    ASSERT_NO_FATAL_FAILURE(Start_Trelmo(Meters(), Settings(broker)));
    const std::string stamp = std::string(kDevices) + "Auto/controls/Date_Last_opros";
    std::string before;
    // The first poll time that reaches the broker is the mark against which the time after the
    // outage is compared.
    ASSERT_TRUE(Eventually([&] {
        before = broker.Retained({stamp})[stamp];
        return !before.empty();
    }));

    broker.Kill();
    // Polling goes on while the broker is away: the last poll's time moves on.
    const int bus_thread = 1;
    // Counted after the broker is gone, so the two further link checks awaited next belong to
    // polling without it.
    const int polls = Count(Commands(bus_thread, "001"), "R");
    ASSERT_TRUE(Eventually([&] { return Count(Commands(bus_thread, "001"), "R") >= polls + 2; }));
    // The same object brings the broker back on the same port, where trelmo has been told to look
    // for it.
    ASSERT_TRUE(broker.Start());
    std::map<std::string, std::string> after;
    // A status of "online" alone would not do: the poll time must also differ from the one before
    // the outage, or values kept from earlier could pass.
    ASSERT_TRUE(Eventually([&] {
        after = broker.Retained({"trelmo/#"});
        return after["trelmo/status"] == "online" && !after[stamp].empty() && after[stamp] != before;
    })) << "before "
        << before << ", after " << after[stamp];
    EXPECT_FALSE(after[std::string(kDevices) + "Auto/controls/Psum"].empty());
    EXPECT_FALSE(after[std::string(kDevices) + "Auto/controls/Psum/meta"].empty());
    // Exactly two connections, one before and one after the outage; more would mean that the link
    // was lost in between.
    EXPECT_EQ(Lines_With(Read("mqtt.log"), "MQTT: connected to"), 2);
    EXPECT_EQ(Stop_Trelmo(), 0);
}

TEST_F(MqttOutput, AWrongPasswordIsSaidOnceAndThePasswordIsStoredEncrypted) {
    // The broker knows the user "meters" with the password "right", while trelmo is given "wrong",
    // so only the password is at odds.
    testsupport::ChildProcess passwd(
        {"/usr/bin/mosquitto_passwd", "-b", "-c", dir_.File("passwords"), "meters", "right"});
    // The password file has to be complete before the broker starts with it.
    ASSERT_EQ(passwd.Wait(std::chrono::seconds(20)), 0);
    // The empty third argument is the place where the TLS test passes its certificate lines; this
    // broker differs only in demanding a login.
    TestBroker broker(
        dir_, testsupport::Free_Port(), {},
        {"per_listener_settings false", "allow_anonymous false", "password_file " + dir_.File("passwords")});
    ASSERT_TRUE(broker.Start());
    ASSERT_NO_FATAL_FAILURE(Start_Trelmo(Meters(), Settings(broker, {"User=meters", "Password=wrong"})));

    // Several attempts, one line: two more passes (each waits 7 s for the silent meter) leave the
    // publisher time for three or more tries at a back-off of at most 2 s.
    ASSERT_TRUE(
        Eventually([&] { return Read("mqtt.log").find("refused the connection") != std::string::npos; }));
    // Counted once the refusal is in the log, so the passes that follow give time for repeated
    // attempts that must add no second line.
    const int polls = Count(Commands(1, "001"), "R");
    ASSERT_TRUE(Eventually([&] { return Count(Commands(1, "001"), "R") >= polls + 2; }));
    const std::string log = Read("mqtt.log");
    EXPECT_EQ(Lines_With(log, "refused the connection"), 1) << log;
    EXPECT_THAT(log, HasSubstr("not authorised"));
    EXPECT_EQ(Stop_Trelmo(), 0);
    // Read after trelmo has stopped. The password given in plain text must have been replaced in
    // the settings file, and the next check makes sure that the plain word is nowhere in it.
    EXPECT_THAT(Read("cnf.ini"), HasSubstr("Password=$sb1$"));
    EXPECT_THAT(Read("cnf.ini"), ::testing::Not(HasSubstr("wrong")));
}

TEST_F(MqttOutput, ConnectsOverTlsWithTheSiteCaAndRefusesAnotherOne) {
    // Returns an empty string on success and the tool's output otherwise, so comparing with ""
    // shows openssl's own message when a step fails.
    const auto openssl = [&](const std::vector<std::string>& args) {
        std::vector<std::string> argv{"/usr/bin/openssl"};
        argv.insert(argv.end(), args.begin(), args.end());
        testsupport::ChildProcess run(argv, testsupport::Stderr::ToStdout);
        const std::string output = run.ReadAll(std::chrono::seconds(30));
        return run.Wait(std::chrono::seconds(30)) == 0 ? std::string() : output;
    };
    const std::string subject = "/CN=127.0.0.1";
    // Two self-signed authorities of the same kind. Only "ca" signs the server's certificate;
    // "other" is well formed but has nothing to do with it.
    for (const std::string ca : {"ca", "other"})
        ASSERT_EQ(openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                           "/CN=" + ca, "-keyout", dir_.File(ca + ".key"), "-out", dir_.File(ca + ".crt")}),
                  "");
    ASSERT_EQ(openssl({"req", "-newkey", "rsa:2048", "-nodes", "-subj", subject, "-keyout",
                       dir_.File("server.key"), "-out", dir_.File("server.csr")}),
              "");
    dir_.Write("san.ext", "subjectAltName=IP:127.0.0.1\n");
    ASSERT_EQ(openssl({"x509", "-req", "-in", dir_.File("server.csr"), "-CA", dir_.File("ca.crt"), "-CAkey",
                       dir_.File("ca.key"), "-CAcreateserial", "-days", "2", "-extfile", dir_.File("san.ext"),
                       "-out", dir_.File("server.crt")}),
              "");
    TestBroker broker(dir_, testsupport::Free_Port(),
                      {"cafile " + dir_.File("ca.crt"), "certfile " + dir_.File("server.crt"),
                       "keyfile " + dir_.File("server.key")});
    ASSERT_TRUE(broker.Start());
    // mosquitto_sub must trust the right authority too, or its own queries would fail and an empty
    // answer would prove nothing.
    const std::vector<std::string> tls = {"--cafile", dir_.File("ca.crt")};

    ASSERT_NO_FATAL_FAILURE(
        Start_Trelmo(Meters(), Settings(broker, {"Tls=1", "CaFile=" + dir_.File("other.crt")})));
    ASSERT_TRUE(Eventually([&] {
        return Read("mqtt.log").find("certificate verify failed") != std::string::npos;
    })) << Read("mqtt.log");
    // With the wrong authority nothing may reach the broker, not even the status, as the
    // certificate is checked before anything is published.
    EXPECT_TRUE(broker.Retained({"trelmo/#"}, tls).empty());
    EXPECT_EQ(Stop_Trelmo(), 0);
    // The refusal is written once for the whole run, however many attempts were made; the log is
    // read after the stop so that it is complete.
    EXPECT_EQ(Lines_With(Read("mqtt.log"), "certificate verify failed"), 1) << Read("mqtt.log");

    // Same broker, folder and meters: only CaFile differs, so a connection now shows that the
    // authority made the difference.
    ASSERT_NO_FATAL_FAILURE(
        Start_Trelmo(Meters(), Settings(broker, {"Tls=1", "CaFile=" + dir_.File("ca.crt")})));
    EXPECT_TRUE(Eventually([&] {
        std::map<std::string, std::string> retained = broker.Retained({"trelmo/#"}, tls);
        return retained["trelmo/status"] == "online" &&
               !retained["trelmo/devices/Auto/controls/Psum"].empty();
    }));
    EXPECT_EQ(Stop_Trelmo(), 0);
}

}  // namespace
}  // namespace e2e
