// OPC clients in other processes: trelmo registered in a throw-away registry is started by the
// first client (-Embedding), serves reads, writes and subscriptions over the local-server
// transport, refuses a second instance, tells its subscribers when it is stopped and ends by
// itself when its last client has gone; unregistering leaves none of its keys behind.

#include <signal.h>
#include <stdlib.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/com/guid.h"
#include "platform/registry/registry.h"
#include "tests/e2e/polling/polling_run.h"
#include "tests/support/wait_until.h"

namespace e2e {
namespace {

using ::testing::HasSubstr;

constexpr char kProgId[] = "Trelmo.OPCServer";
constexpr char kClassKey[] = "CLSID\\{6E1F7A2C-3B4D-4C8E-9A51-2D7C0E43B196}";
constexpr char kAppIdKey[] = "AppID\\{6E1F7A2C-3B4D-4C8E-9A51-2D7C0E43B196}";

struct Ended {
    std::optional<int> status;
    std::string output;
};

class OpcClients : public PollingRun {
  protected:
    void SetUp() override {
        PollingRun::SetUp();  // the lock, the sockets and the registry are the run's own
        ASSERT_NO_FATAL_FAILURE(
            Start_Metersim({"--tcp", "bus=127.0.0.1:0", "--meter", "bus:001:00000", "--meter",
                            "bus:002:00000", "--time", "2024-03-15T10:00:00"}));
        const int port = std::stoi(places_.at("bus").substr(places_.at("bus").rfind(':') + 1));
        dir_.Write("SEB_2.cfg", Meter_List_Text({{.Name = "Auto",
                                                  .Port = "127.0.0.1",
                                                  .Adress_SEB_2 = "001",
                                                  .params = {1, 15},
                                                  .PortTCP = port},
                                                 {.Name = "OnRequest",
                                                  .Port = "127.0.0.1",
                                                  .Adress_SEB_2 = "002",
                                                  .params = {1},
                                                  .Zapret_Avto_Opros = true,
                                                  .PortTCP = port}}));
        // Without the fast frame end the converter gets its second after the connect, so the first
        // value comes after the subscription is made and the subscriber sees it change.
        dir_.Write("cnf.ini",
                   "[Save_Obmen_v_File]\r\nSave_Obmen_v_File=1\r\n[Fast_Frame_End]\r\nFast_Frame_End=0\r\n");
    }

    // Whatever server a failed test leaves is killed with it.
    void TearDown() override {
        if (const std::optional<pid_t> server = Server_Pid())
            ::kill(*server, SIGKILL);
    }

    Ended Run(const std::string& program, const std::vector<std::string>& args) {
        std::vector<std::string> argv{bin_ + "/" + program};
        argv.insert(argv.end(), args.begin(), args.end());
        testsupport::ChildProcess child(argv, testsupport::Stderr::ToStdout);
        Ended ended;
        ended.output = child.ReadAll(kPatience);
        ended.status = child.Wait(kPatience);
        return ended;
    }
    Ended Trelmo(const std::string& start_switch, bool headless = true) {
        std::vector<std::string> args{"--dir", dir_.path().string(), start_switch};
        if (headless)
            args.insert(args.begin(), "--headless");
        return Run("trelmo", args);
    }

    // The server a client started: the process running the registered command with "-Embedding".
    std::optional<pid_t> Server_Pid() const {
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            std::ifstream file(entry.path() / "cmdline");
            std::vector<std::string> argv;
            for (std::string arg; std::getline(file, arg, '\0');)
                argv.push_back(arg);
            if (argv.size() >= 4 && argv[0] == bin_ + "/trelmo" &&
                argv[argv.size() - 2] == dir_.path().string() && argv.back() == "-Embedding" &&
                !Ended_Process(std::stoi(name)))
                return std::stoi(name);
        }
        return std::nullopt;
    }
    // Gone, or a zombie its parent has not reaped yet.
    static bool Ended_Process(pid_t pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            return true;
        const std::size_t state = line.rfind(')') + 2;
        return state >= line.size() || line[state] == 'Z';
    }

    bool Registered() const {
        const platform::RegistryData data = platform::Registry(File("registry")).Read();
        return data.KeyExists(kProgId) || data.KeyExists(kClassKey) || data.KeyExists(kAppIdKey);
    }
};

TEST_F(OpcClients, StartTheServerReadWriteSubscribeAndHearItStop) {
    const Ended registered = Trelmo("-RegServer");
    ASSERT_EQ(registered.status, 0) << registered.output;
    EXPECT_EQ(platform::Registry(File("registry")).GetValue(std::string(kClassKey) + "\\LocalServer32"),
              bin_ + "/trelmo --headless --dir " + dir_.path().string());
    EXPECT_THAT(Run("opcclient", {"servers"}).output, HasSubstr(kProgId));
    EXPECT_FALSE(Server_Pid()) << "registering must not start the server";

    // The subscription starts the server, and sees the value change as the first poll brings it.
    testsupport::ChildProcess watch({bin_ + "/opcclient", "watch", kProgId, "Auto.Psum", "--rate", "100"});
    std::set<std::string> states;
    std::string seen;
    const std::optional<std::string> polled = watch.ReadUntil(
        [&](const std::string& line) {
            seen += line + "\n";
            // item, value, quality, time
            const std::size_t time = line.rfind('\t');
            if (!line.starts_with("Auto.Psum\t") || time == std::string::npos)
                return false;
            states.insert(line.substr(0, time));
            return states.size() >= 2 && line.substr(0, time).ends_with("\tgood");
        },
        kPatience);
    ASSERT_TRUE(polled) << "no polled value reached the subscriber:\n" << seen;
    const std::optional<pid_t> server = Server_Pid();
    ASSERT_TRUE(server) << "no server started with -Embedding";

    // One server per user: neither a plain start nor a registration gets past the lock.
    for (const std::string start_switch : {"--headless", "-RegServer"}) {
        const Ended second = start_switch == "--headless"
                                 ? Run("trelmo", {"--headless", "--dir", File("other")})
                                 : Trelmo(start_switch);
        EXPECT_EQ(second.status, 1) << start_switch;
        EXPECT_THAT(second.output, HasSubstr("Приложение уже запущено!")) << start_switch;
    }

    // The meter polled on request only is polled once the client asks for it.
    ASSERT_TRUE(Commands(1, "002").empty());
    const Ended written = Run("opcclient", {"write", kProgId, "OnRequest.Opros_DEV", "true"});
    EXPECT_EQ(written.status, 0) << written.output;
    EXPECT_TRUE(Eventually([&] { return !Commands(1, "002").empty(); })) << "the write started no poll";

    // Stopped by its operator, the server tells its subscriber why.
    ASSERT_EQ(::kill(*server, SIGTERM), 0);
    EXPECT_TRUE(watch.ReadUntil(
        [](const std::string& line) { return line == "server shutdown: Terminated by User."; }, kPatience));
    EXPECT_EQ(watch.Wait(kPatience), 0);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return Ended_Process(*server); }, kPatience));

    const Ended unregistered = Trelmo("-UnregServer");
    EXPECT_EQ(unregistered.status, 0) << unregistered.output;
    EXPECT_FALSE(Registered());
}

// With and without the window (on Qt's offscreen platform).
class EmbeddedRun : public OpcClients, public ::testing::WithParamInterface<bool> {};

TEST_P(EmbeddedRun, AServerStartedByAClientEndsWithItsLastClient) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_EQ(Trelmo("-RegServer", GetParam()).status, 0);
    const Ended read = Run("opcclient", {"read", kProgId, "Auto.Psum", "Auto.Nope"});
    EXPECT_THAT(read.output, HasSubstr("Auto.Psum\t"));
    EXPECT_THAT(read.output, HasSubstr("unknown item: Auto.Nope"));
    EXPECT_NE(read.status, 0);
    // Its last client has gone: the server ends by itself.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !Server_Pid(); }, kPatience))
        << "the server outlived its client";
}

INSTANTIATE_TEST_SUITE_P(HeadlessAndWindow, EmbeddedRun, ::testing::Bool());

}  // namespace
}  // namespace e2e
