// trelmo's OPC UA server as a SCADA system meets it: metersim serves an automatic meter, a meter
// polled on request and a silent one; trelmo polls them headless; node-opcua-client (a client
// nobody here wrote) browses, reads, subscribes, is refused an anonymous write, logs in over
// SignAndEncrypt once its certificate is trusted, asks the on-request meter for a poll, and sees
// the server shut down on SIGTERM; a client killed mid-session leaves it serving the others.

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/polling/expected_values.h"
#include "tests/e2e/polling/polling_run.h"
#include "tests/support/child_process.h"
#include "tests/trelmo/web/loopback.h"

namespace e2e {
namespace {

using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr char kSimTime[] = "2024-03-15T10:00:00";
constexpr char kUser[] = "operator";
constexpr char kPassword[] = "correct horse battery";

struct UaValue {
    std::string status;
    std::string type;  // of the variant read
    std::string value;
};

// The client's findings by kind: "tag" lines give browse name and type definition by NodeId,
// "value" lines the read; every other line is kept whole.
struct Findings {
    std::map<std::string, std::string> type_definitions;  // "ns=2;s=Auto.Psum" -> "ns=0;i=2368"
    std::map<std::string, UaValue> values;
    std::vector<std::string> lines;

    void Add(const std::string& line) {
        std::istringstream words(line);
        std::string kind, id;
        words >> kind >> id;
        if (kind == "tag") {
            std::string name, definition;
            words >> name >> definition;
            type_definitions[id] = definition;
        } else if (kind == "value") {
            UaValue v;
            std::string data_type, source, server;
            words >> v.status >> v.type >> data_type >> source >> server >> v.value;
            values[id] = v;
        }
        lines.push_back(line);
    }
};

class OpcUaRun : public PollingRun {
  protected:
    std::string Id(const std::string& item) const { return "ns=" + ns_ + ";s=" + item; }
    std::string ns_ = "2";
};

TEST_F(OpcUaRun, IndependentClientBrowsesReadsSubscribesWritesAndSeesTheShutdown) {
    const std::vector<std::string> sim = {"--tcp",   "bus=127.0.0.1:0", "--meter", "bus:001:00000",
                                          "--meter", "bus:002:00000",   "--meter", "bus:003:00000",
                                          "--fault", "bus:003=silent",  "--baud",  "0",
                                          "--time",  kSimTime,          "--freeze"};
    ASSERT_NO_FATAL_FAILURE(Start_Metersim(sim));
    const std::string bus = places_.at("bus");
    const int32_t bus_port = std::stoi(bus.substr(bus.rfind(':') + 1));
    const std::vector<ListedMeter> meters = {
        {.Name = "Auto",
         .Port = "127.0.0.1",
         .Adress_SEB_2 = "001",
         .params = {1, 12, 15},
         .PortTCP = bus_port},
        {.Name = "OnRequest",
         .Port = "127.0.0.1",
         .Adress_SEB_2 = "002",
         .params = {1, 15},
         .Zapret_Avto_Opros = true,
         .PortTCP = bus_port},
        {.Name = "Silent",
         .Port = "127.0.0.1",
         .Adress_SEB_2 = "003",
         .params = {1, 15},
         .PortTCP = bus_port},
    };

    // The user, its password on standard input, as an operator adds one.
    testsupport::ChildProcess add_user({"/bin/sh", "-c",
                                        "printf '%s\\n' '" + std::string(kPassword) + "' | '" + bin_ +
                                            "/trelmo' --dir '" + dir_.path().string() + "' --opcua-user " +
                                            kUser});
    add_user.ReadAll(kPatience);
    ASSERT_EQ(add_user.Wait(kPatience), 0);
    struct stat users {};
    ASSERT_EQ(::stat(File("opcua_users").c_str(), &users), 0);
    EXPECT_EQ(users.st_mode & 0777, 0600u);
    EXPECT_THAT(Read("opcua_users"), ::testing::StartsWith(std::string(kUser) + ":$argon2"));
    EXPECT_THAT(Read("opcua_users"), Not(::testing::HasSubstr(kPassword)));

    const int32_t port = testsupport::Free_Port();
    ASSERT_NO_FATAL_FAILURE(Start_Trelmo(meters, {"[Save_Obmen_v_File]", "Save_Obmen_v_File=1", "[P_S_Q_kVt]",
                                                  "P_S_Q_kVt=1", "[OpcUa]", "Port=" + std::to_string(port)}));
    // The automatic meter answered and the silent one did not, at least once each.
    ASSERT_TRUE(Eventually(
        [&] { return Count(Commands(1, "001"), "1F") >= 1 && Count(Commands(1, "003"), "R") >= 2; }));
    EXPECT_TRUE(Commands(1, "002").empty());

    ::setenv("NODE_PATH", OPCUA_NODE_MODULES, 1);
    const std::string client_dir = File("client");
    testsupport::ChildProcess client({OPCUA_NODE, OPCUA_CLIENT_SCRIPT,
                                      "opc.tcp://127.0.0.1:" + std::to_string(port), dir_.path().string(),
                                      client_dir, kUser, kPassword});
    ASSERT_TRUE(client.Started());
    Findings found;
    const auto ready = client.ReadUntil(
        [&](const std::string& line) {
            found.Add(line);
            return line == "ready-for-stop" || line.starts_with("error");
        },
        std::chrono::seconds(60));
    ASSERT_TRUE(ready) << ::testing::PrintToString(found.lines);
    ASSERT_EQ(*ready, "ready-for-stop") << ::testing::PrintToString(found.lines);

    // The user's write asked the on-request meter for a poll.
    EXPECT_TRUE(Eventually([&] { return Count(Commands(1, "002"), "1F") >= 1; }));

    const auto stopping = std::chrono::steady_clock::now();
    EXPECT_EQ(Stop_Trelmo(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(15));
    std::istringstream rest(client.ReadAll(kPatience));
    for (std::string line; std::getline(rest, line);)
        found.Add(line);
    EXPECT_EQ(client.Wait(kPatience), 0);
    const std::vector<std::string>& lines = found.lines;

    // Browse: every meter and each of its tags, those with units as analog items.
    for (const char* meter : {"Auto", "OnRequest", "Silent"})
        EXPECT_THAT(lines, Contains("meter " + std::string(meter) + " " + Id(meter)));
    for (const char* tag : {"Alarm", "Psum", "Ua", "F", "Opros_DEV", "Date_Last_opros"})
        EXPECT_TRUE(found.type_definitions.contains(Id(std::string("Auto.") + tag))) << tag;
    EXPECT_EQ(found.type_definitions[Id("Auto.Psum")], "ns=0;i=2368");
    EXPECT_EQ(found.type_definitions[Id("Auto.Ua")], "ns=0;i=2368");
    EXPECT_EQ(found.type_definitions[Id("Auto.Alarm")], "ns=0;i=63");
    EXPECT_EQ(found.type_definitions.size(), 3u * 5u + 1u);

    // Reads: what metersim answered, good; the silent meter's parameters bad for want of a link,
    // the meter polled on request not read yet.
    const auto expected = Parse_Expected(Metersim_Print(sim, "--print-expected"));
    const ExpectedMeter& automatic = expected.at("bus:001");
    for (const auto& [tag, number] :
         std::vector<std::pair<std::string, int>>{{"Psum", 1}, {"Ua", 12}, {"F", 15}}) {
        SCOPED_TRACE(tag);
        const UaValue& v = found.values[Id("Auto." + tag)];
        EXPECT_EQ(v.status, "Good");
        EXPECT_EQ(v.type, "Double");
        ASSERT_TRUE(automatic.entries.at(number).value);
        EXPECT_NEAR(std::stod(v.value), *automatic.entries.at(number).value, 1e-9);
    }
    EXPECT_EQ(found.values[Id("Auto.Alarm")].value, "false");
    EXPECT_EQ(found.values[Id("Auto.Date_Last_opros")].type, "DateTime");
    EXPECT_EQ(found.values[Id("Silent.Alarm")].status, "Good");
    EXPECT_EQ(found.values[Id("Silent.Alarm")].value, "true");
    EXPECT_EQ(found.values[Id("Silent.Psum")].status, "BadNoCommunication");
    EXPECT_EQ(found.values[Id("Silent.F")].status, "BadNoCommunication");
    EXPECT_EQ(found.values[Id("OnRequest.F")].status, "BadWaitingForInitialData");
    EXPECT_THAT(lines, Contains("unknown BadNodeIdUnknown"));

    EXPECT_THAT(lines, Contains(::testing::StartsWith("change " + Id("Auto.Date_Last_opros"))));
    EXPECT_THAT(lines, Contains("anonymous-write BadUserAccessDenied"));
    // No certificate is trusted on first sight; the one the operator moved is.
    EXPECT_THAT(lines, Contains("untrusted-refused"));
    EXPECT_THAT(lines, Contains("moved 1"));
    // A password travels only inside encrypted messages.
    EXPECT_THAT(lines, Contains("sign-user-refused"));
    EXPECT_THAT(lines, Contains("user-session"));
    EXPECT_THAT(lines, Contains("user-write Good"));
    // ServerState Shutdown (4) before the session closes.
    EXPECT_THAT(lines, Contains(::testing::StartsWith("shutdown-state 4 ")));
    EXPECT_THAT(lines, Contains("closed"));
    EXPECT_THAT(lines, Not(Contains(::testing::StartsWith("error"))));
}

// A client killed with its session open and a subscription publishing: the server goes on with
// the others, and polling with the meters.
TEST_F(OpcUaRun, AClientKilledMidSessionLeavesTheServerServingAndPollingGoingOn) {
    const std::vector<std::string> sim = {"--tcp", "bus=127.0.0.1:0", "--meter", "bus:001:00000", "--baud",
                                          "0",     "--time",          kSimTime};
    ASSERT_NO_FATAL_FAILURE(Start_Metersim(sim));
    const std::string bus = places_.at("bus");
    const std::vector<ListedMeter> meters = {{.Name = "Auto",
                                              .Port = "127.0.0.1",
                                              .Adress_SEB_2 = "001",
                                              .params = {1, 15},
                                              .PortTCP = std::stoi(bus.substr(bus.rfind(':') + 1))}};
    const int32_t port = testsupport::Free_Port();
    ASSERT_NO_FATAL_FAILURE(Start_Trelmo(
        meters, {"[Save_Obmen_v_File]", "Save_Obmen_v_File=1", "[OpcUa]", "Port=" + std::to_string(port)}));
    const std::string url = "opc.tcp://127.0.0.1:" + std::to_string(port);
    ::setenv("NODE_PATH", OPCUA_NODE_MODULES, 1);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        testsupport::ChildProcess vanishing(
            {OPCUA_NODE, OPCUA_VANISHING_SCRIPT, url, "Auto.Date_Last_opros"});
        ASSERT_TRUE(vanishing.Started());
        const auto subscribed = vanishing.ReadUntil(
            [](const std::string& line) { return line == "subscribed" || line.starts_with("error"); },
            std::chrono::seconds(60));
        ASSERT_EQ(subscribed, "subscribed");
        vanishing.Signal(SIGKILL);
        EXPECT_EQ(vanishing.Wait(kPatience), 128 + SIGKILL);

        const int polled = Count(Commands(1, "001"), "1F");
        EXPECT_TRUE(Eventually([&] { return Count(Commands(1, "001"), "1F") >= polled + 2; }));
        testsupport::ChildProcess other({OPCUA_NODE, OPCUA_BROWSE_SCRIPT, url});
        const std::string browsed = other.ReadAll(std::chrono::seconds(60));
        EXPECT_EQ(other.Wait(kPatience), 0) << browsed;
        EXPECT_THAT(browsed, ::testing::ContainsRegex("s=Auto.Psum +Double +Good"));
    }
    EXPECT_EQ(Stop_Trelmo(), 0);
}

}  // namespace
}  // namespace e2e
