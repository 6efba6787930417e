// opcclient against the fake OPC server, both as real programs talking over the transport.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>

#include "platform/com/guid.h"
#include "platform/com/opc_types.h"
#include "platform/registry/command_line.h"
#include "platform/registry/component_categories.h"
#include "platform/registry/registry.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testsupport::ChildProcess;
using testsupport::Stderr;

constexpr char kClsid[] = "{0F0E0D0C-1111-2222-3333-444455556666}";

// '*' in the pattern stands for any text within one line (a time stamp), or for all the rest when it
// ends the pattern.
bool Matches(std::string_view text, std::string_view pattern) {
    // A star at the very end accepts the rest, line ends included, and an empty rest as well.
    if (pattern == "*")
        return true;
    if (pattern.empty())
        return text.empty();
    if (pattern.front() != '*')
        return !text.empty() && text.front() == pattern.front() && Matches(text.substr(1), pattern.substr(1));
    // Tries each length for the star, starting with nothing, and lets the recursion match what
    // follows.
    for (std::size_t skip = 0; skip <= text.size(); ++skip) {
        if (Matches(text.substr(skip), pattern.substr(1)))
            return true;
        // Tested after the match attempt, so the star may end just before a line break but cannot
        // run across it. In "good\t*\nM1.Name" it covers the time stamp of the first line and no
        // more.
        if (skip < text.size() && text[skip] == '\n')
            return false;
    }
    return false;
}

std::string Program(const std::string& name) {
    // Outside ctest the variable may be unset, and the programs are then looked for in the current
    // folder.
    const char* bin = std::getenv("TRELMO_BIN_DIR");
    return std::string(bin != nullptr ? bin : ".") + "/" + name;
}

// The programs started by a test find the registry and the sockets in the test's folder.
class OpcClient : public ::testing::Test {
  protected:
    OpcClient() {
        // The environment is changed before any program starts, because child processes inherit it
        // at that moment.
        Keep("XDG_RUNTIME_DIR", dir_.path().string());
        Keep("TRELMO_REGISTRY", dir_.File("registry"));
        platform::Registry registry(dir_.File("registry"));
        // Links the entries in both directions: the class leads to its ProgID and to the command
        // that starts the server, and the ProgID leads back to the class. The chain stops at the
        // first value that cannot be set and returns false.
        registry.Update([](platform::RegistryData& data) {
            const std::string key = std::string("CLSID\\") + kClsid;
            return data.SetValue(key, "", "Fake OPC server") &&
                   data.SetValue(key + "\\ProgID", "", "Fake.OPCServer") &&
                   data.SetValue(key + "\\LocalServer32", "",
                                 platform::JoinCommandLine({Program("fake_opc_server")})) &&
                   data.SetValue("Fake.OPCServer\\Clsid", "", kClsid) &&
                   platform::MarkClass(data, *platform::GuidFromString(kClsid), platform::CATID_OPCDAServer20,
                                       platform::CategoryMark::Implemented);
        });
    }
    ~OpcClient() override {
        // Restores the environment in the destructor's body, while dir_ still exists, so the
        // variables do not go on pointing at a deleted folder.
        for (const auto& [name, value] : saved_)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }

    struct Run {
        int status;
        std::string output;
    };

    Run Client(std::vector<std::string> args) {
        args.insert(args.begin(), Program("opcclient"));
        // Error output is merged into standard output, so messages and usage text can be compared
        // in the same way as results.
        ChildProcess client(args, Stderr::ToStdout);
        // The output is read to its end before waiting for the exit; a client blocked on a full
        // pipe would otherwise not finish.
        std::string output = client.ReadAll(20s);
        // -1 stands for a client that did not end in time and differs from each status expected
        // below.
        return {client.Wait(20s).value_or(-1), output};
    }

    testsupport::TempDir dir_;

  private:
    void Keep(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        // The old value is copied before setenv, which may make the pointer from getenv invalid.
        // An empty optional marks a variable that was not set, as opposed to one set to an empty
        // text.
        saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Each command starts the registered server for itself, as a client of a stopped server would.
TEST_F(OpcClient, CommandsPrintWhatTheServerSaysAndExitWithTheirStatus) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string output;
    };
    // The statuses tell the failures apart: 2 for an unknown server, 3 for an unknown branch or
    // item, 4 for a refused write, and 64 for wrong usage or a value that does not fit the item.
    const Case cases[] = {
        {{"servers"}, 0, "Fake.OPCServer\tFake OPC server\n"},
        {{"browse", "Fake.OPCServer"}, 0, "branch\tM1\nbranch\tM2\n"},
        {{"browse", "Fake.OPCServer", "M1"}, 0, "item\tM1.Psum\nitem\tM1.Ua\nitem\tM1.Name\n"},
        {{"browse", "Fake.OPCServer", "M9"}, 3, "unknown branch: M9\n"},
        {{"read", "Fake.OPCServer", "M1.Psum", "M1.Name"},
         0,
         "M1.Psum\t1.5\tgood\t*\nM1.Name\tmeter one\tgood\t*\n"},
        {{"read", "Fake.OPCServer", "M1.Nope"}, 3, "unknown item: M1.Nope (0xC0040007)\n"},
        {{"write", "Fake.OPCServer", "M1.Ua", "231.5"}, 0, "M1.Ua\t231.5\twritten\n"},
        {{"write", "Fake.OPCServer", "M1.Name", "x"}, 4, "write refused: M1.Name (0xC0040006)\n"},
        {{"write", "Fake.OPCServer", "M1.Ua", "abc"}, 64, "not a value for M1.Ua: abc\n"},
        {{"status", "No.Such.Server"}, 2, "unknown server: No.Such.Server\n"},
        {{"read", "Fake.OPCServer"}, 64, "usage: *"},
    };
    for (const Case& c : cases) {
        const Run run = Client(c.args);
        EXPECT_EQ(run.status, c.status) << testing::PrintToString(c.args) << "\n" << run.output;
        EXPECT_TRUE(Matches(run.output, c.output)) << testing::PrintToString(c.args) << " gave:\n"
                                                   << run.output;
    }
}

TEST_F(OpcClient, StatusShowsTheServersState) {
    const Run run = Client({"status", "Fake.OPCServer"});
    EXPECT_EQ(run.status, 0);
    // The four lines are searched for as one block, so their order and adjacency matter, while the
    // lines around them are left open.
    EXPECT_NE(run.output.find("state: running\nvendor: Fake vendor\nversion: 1.1.1\ngroups: 0\n"),
              std::string::npos)
        << run.output;
}

TEST_F(OpcClient, WatchPrintsEachDataChangeAndEndsWithTheServersShutdown) {
    // The server is started here so that the test can end it. Its first output line is awaited so
    // that it is up before the client looks for it.
    ChildProcess server({Program("fake_opc_server")});
    ASSERT_TRUE(server.ReadLine(10s).has_value());
    ChildProcess watch({Program("opcclient"), "watch", "Fake.OPCServer", "M1.Name", "--rate", "100"},
                       Stderr::ToStdout);
    // Nothing has been written to the item, so this line is the initial value sent on subscribing.
    // It also shows that the client is connected before the server is stopped.
    const std::optional<std::string> line = watch.ReadLine(10s);
    ASSERT_TRUE(line.has_value());
    // Searching backwards from position 0 makes this a test of the line's beginning; the time
    // stamp after it varies.
    EXPECT_EQ(line->rfind("M1.Name\tmeter one\tgood\t", 0), 0u) << *line;
    ASSERT_EQ(server.Terminate(10s), 0);
    // Skips over further data lines that may come before the shutdown message.
    EXPECT_TRUE(watch.ReadUntil(
        [](const std::string& l) { return l == "server shutdown: Terminated by User."; }, 10s));
    EXPECT_EQ(watch.Wait(10s), 0);
}

TEST_F(OpcClient, WatchEndsWhenTheServerDies) {
    ChildProcess server({Program("fake_opc_server")});
    ASSERT_TRUE(server.ReadLine(10s).has_value());
    ChildProcess watch({Program("opcclient"), "watch", "Fake.OPCServer", "M1.Psum"}, Stderr::ToStdout);
    ASSERT_TRUE(watch.ReadLine(10s).has_value());
    // SIGKILL gives the server no chance to announce its end, so the client has to notice the
    // broken connection by itself.
    server.Signal(SIGKILL);
    EXPECT_TRUE(
        watch.ReadUntil([](const std::string& l) { return l == "connection to Fake.OPCServer lost"; }, 10s));
    // A lost connection has its own status, 5, whereas an announced shutdown ends with 0.
    EXPECT_EQ(watch.Wait(10s), 5);
}

}  // namespace
