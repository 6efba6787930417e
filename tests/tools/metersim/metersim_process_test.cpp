// Runs the real metersim binary: waits for its ready line, talks to a meter over TCP and over the
// pseudo-terminal, changes a meter through the control port and ends it with SIGTERM.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tools/metersim/ascii_frame.h"
#include "tools/metersim/civil_time.h"
#include "tools/metersim/deterministic_hash.h"
#include "tools/metersim/meter.h"

namespace metersim {
namespace {

// An upper limit for each wait, not a delay; a quick reply is taken at once.
constexpr int kPatienceMs = 10'000;

// Reads until `stop` arrives; empty when nothing complete came within the patience.
std::string ReadUntil(int fd, char stop) {
    // Reads one byte at a time so that nothing after the stop character is consumed and a
    // following answer stays in the descriptor for the next call.
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (text.empty() || text.back() != stop) {
        // The time left is worked out anew for each byte, so a slow trickle of bytes cannot
        // stretch the wait beyond the one deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return "";
        char c;
        // On end of file or an error the part already read is dropped, so callers see either a
        // complete text or an empty one.
        if (::read(fd, &c, 1) != 1)
            return "";
        text += c;
    }
    return text;
}

void WriteAll(int fd, const std::string& text) {
    // A short write counts as a failure. The function returns void because ASSERT macros need
    // that, and a failure here leaves this helper but not the calling test.
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

int ConnectTo(const std::string& host_port) {
    // Splits at the last colon and expects a numeric IPv4 address before it; names are not
    // resolved.
    const std::size_t colon = host_port.rfind(':');
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(host_port.substr(colon + 1))));
    inet_pton(AF_INET, host_port.substr(0, colon).c_str(), &address.sin_addr);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Starts a fresh metersim for each test in a folder of its own. SetUp returns only after the ready
// line has been parsed, so the tests can connect straight away.
class MetersimProcess : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* env = std::getenv("TRELMO_BIN_DIR");
        ASSERT_NE(env, nullptr) << "run through ctest, which sets TRELMO_BIN_DIR";
        const std::string bin = env;
        std::string dir_template = ::testing::TempDir() + "metersim_XXXXXX";
        // mkdtemp writes the chosen name over the X characters in place, so dir_ can be set only
        // after this call.
        ASSERT_NE(::mkdtemp(dir_template.data()), nullptr);
        dir_ = dir_template;
        link_ = dir_ + "/dev/ttySIM0";

        // Port 0 lets the system pick a free port, so parallel runs do not collide; the real one
        // is learnt from the ready line. The fixed and frozen time is what makes answers
        // comparable with Expected.
        const std::vector<std::string> args = {
            bin + "/metersim", "--tcp",   "bus=127.0.0.1:0",     "--pty",    "line=" + link_,  "--meter",
            "bus:001:00000",   "--meter", "bus:002:00000",       "--meter",  "line:003:00000", "--control",
            "127.0.0.1:0",     "--time",  "2024-03-15T10:00:00", "--freeze",
        };
        metersim_ = std::make_unique<testsupport::ChildProcess>(args);
        ASSERT_TRUE(metersim_->Started());
        const std::string ready = metersim_->ReadLine(std::chrono::milliseconds(kPatienceMs)).value_or("");
        ASSERT_EQ(ready.substr(0, 6), "ready ") << "no ready line: " << ready;
        std::istringstream words(ready.substr(6));
        std::string word;
        while (words >> word) {
            const std::size_t eq = word.find('=');
            places_[word.substr(0, eq)] = word.substr(word.find(':', eq) + 1);
        }
    }

    void TearDown() override {
        // A process still running is killed first: it owns the link in the folder.
        metersim_.reset();
        // With an error code the removal does not throw, even if SetUp failed before the folder
        // existed.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // Exit status after SIGTERM, or -1 when it did not end within the patience.
    int Terminate() { return metersim_->Terminate(std::chrono::milliseconds(kPatienceMs)).value_or(-1); }

    // Computes the answer in this process from a second meter with the same address, password,
    // time and a seed derived from the address. It matches only while the started program derives
    // its default seeds in the same way.
    static std::string Expected(std::string_view address, std::string_view command) {
        Meter meter({std::string(address), "00000", SeedFromAddress(address)});
        return meter.Answer({std::string(address), "00000", std::string(command)},
                            *ParseCivil("2024-03-15T10:00:00"));
    }

    std::string dir_;
    std::string link_;
    std::unique_ptr<testsupport::ChildProcess> metersim_;
    // Where each line and the control port can be reached, keyed by name, as announced in the
    // ready line.
    std::map<std::string, std::string> places_;
};

TEST_F(MetersimProcess, AnswersOverTcpAndPtyAndStopsOnSigterm) {
    // Checked first because operator[] would quietly add an empty place for a missing name.
    ASSERT_EQ(places_.count("bus"), 1u);
    ASSERT_EQ(places_.count("line"), 1u);
    ASSERT_EQ(places_.count("control"), 1u);
    EXPECT_EQ(std::filesystem::read_symlink(link_), places_["line"]);

    // TCP: an answer takes at least the wire time of request and answer at 9600 Bd.
    const int tcp = ConnectTo(places_["bus"]);
    ASSERT_GE(tcp, 0);
    const std::string request = MakeRequest("001", "00000", "=M");
    const auto sent = std::chrono::steady_clock::now();
    WriteAll(tcp, request);
    const std::string answer = ReadUntil(tcp, '\r');
    // Ten bits per byte at 9600 Bd, in microseconds: 96 bytes take 96 * 10,000,000 / 9600 =
    // 100,000, a tenth of a second. This is a lower bound only, so a slow machine does not fail
    // the test.
    const auto wire = std::chrono::microseconds((request.size() + answer.size()) * 10'000'000 / 9600);
    EXPECT_GE(std::chrono::steady_clock::now() - sent, wire);
    EXPECT_EQ(answer, Expected("001", "=M"));

    // The pseudo-terminal through the stable link.
    const int pty = ::open(link_.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(pty, 0);
    // Without raw mode the terminal would by default turn '\r' into '\n' on input and hold text
    // back until a line ends, so the wait for '\r' would fail.
    termios raw{};
    ASSERT_EQ(tcgetattr(pty, &raw), 0);
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(pty, TCSANOW, &raw), 0);
    WriteAll(pty, MakeRequest("003", "00000", "37"));
    EXPECT_EQ(ReadUntil(pty, '\r'), Expected("003", "37"));
    ::close(pty);

    // Silence meter 002 at run time: of two requests in a row only 001's is answered.
    const int control = ConnectTo(places_["control"]);
    ASSERT_GE(control, 0);
    WriteAll(control, "fault bus:002 silent\n");
    // Waiting for the reply makes sure the fault is in force before the next request goes out on
    // the other connection.
    EXPECT_EQ(ReadUntil(control, '\n'), "ok\n");
    // Meter 002 is asked first: if it still answered, its frame would arrive ahead of the one from
    // 001 and the comparison would fail.
    WriteAll(tcp, MakeRequest("002", "00000", "R") + MakeRequest("001", "00000", "R"));
    EXPECT_EQ(ReadUntil(tcp, '\r'), Expected("001", "R"));
    ::close(control);
    ::close(tcp);

    EXPECT_EQ(Terminate(), 0);
    // Looked at after the process has ended. symlink_status does not follow the link, so one that
    // points to a vanished terminal would still be noticed.
    EXPECT_FALSE(std::filesystem::is_symlink(std::filesystem::symlink_status(link_))) << "link left behind";
}

TEST_F(MetersimProcess, QuitCommandEndsIt) {
    const int control = ConnectTo(places_["control"]);
    ASSERT_GE(control, 0);
    WriteAll(control, "quit\n");
    // The reply must arrive before the program ends and closes the connection.
    EXPECT_EQ(ReadUntil(control, '\n'), "ok\n");
    ::close(control);
    // No signal is sent here. A process that is still running after the patience yields no status,
    // which does not equal 0.
    EXPECT_EQ(metersim_->Wait(std::chrono::milliseconds(kPatienceMs)), 0);
}

}  // namespace
}  // namespace metersim
