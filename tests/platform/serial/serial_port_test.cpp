/*
 * Drives a serial port against a pseudo-terminal. The fixture opens the port at 9600 Bd without
 * parity, so a case starts with a working line and sets just the time-outs it needs. Bytes written
 * to the master arrive at the port, and the other way round; a further descriptor on the slave
 * side lets the line settings be inspected without going through the port. A read reports why it
 * ended together with the bytes it got, and the read cases compare these and often the elapsed
 * time.
 */
#include "platform/serial/serial_port.h"

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <future>
#include <string>

#include <gtest/gtest.h>

#include "platform/serial/line_settings.h"

namespace platform {
namespace {

using std::chrono::milliseconds;

// A pseudo-terminal: the port opens the slave side, the test plays the device on the master.
class SerialPortTest : public ::testing::Test {
  protected:
    void SetUp() override {
        int master = -1;
        int slave = -1;
        char name[256];
        ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        master_.Reset(master);
        slave_.Reset(slave);
        path_ = name;
        // On Linux the settings applied through the master are those of the slave's line, so this
        // also stops its echo and line editing.
        termios raw{};
        ASSERT_EQ(::tcgetattr(master, &raw), 0);
        ::cfmakeraw(&raw);
        ASSERT_EQ(::tcsetattr(master, TCSANOW, &raw), 0);
        // Open and Configure return an error code, which converts to true on failure, so a false
        // value means success here.
        ASSERT_FALSE(port_.Open(path_));
        ASSERT_FALSE(port_.Configure(9600, Parity::None));
    }

    void DeviceSends(std::string_view bytes) {
        ASSERT_EQ(::write(master_.Get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    std::string DeviceReceives(std::size_t size) {
        std::string received;
        pollfd entry{master_.Get(), POLLIN, 0};
        // Bytes may arrive in pieces, so reading goes on until the wanted size is reached or a
        // second passes in silence.
        while (received.size() < size && ::poll(&entry, 1, 1000) == 1) {
            char buffer[256];
            const ssize_t got = ::read(master_.Get(), buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            received.append(buffer, static_cast<std::size_t>(got));
        }
        return received;
    }

    struct TimedRead {
        std::string bytes;
        ReadResult result;
        Clock::duration elapsed;
    };

    // Times one read and cuts the buffer to the bytes received, so that the zero filler takes no
    // part in comparisons. With no callback given, the length, the time-outs, a hang-up or a
    // failure ends the read.
    TimedRead Read(std::size_t size, const FrameComplete& complete = {}) {
        std::string buffer(size, '\0');
        const auto start = Clock::now();
        const ReadResult result = port_.Read(buffer, complete);
        const auto elapsed = Clock::now() - start;
        buffer.resize(result.size);
        return {buffer, result, elapsed};
    }

    UniqueFd master_;
    UniqueFd slave_;
    std::string path_;
    SerialPort port_;
};

TEST_F(SerialPortTest, ConfiguresEveryParityAndRatesWithoutAConstant) {
    for (const char* letter : {"N", "E", "O", "M", "S", "e"}) {
        const std::optional<Parity> parity = ParityFromLetter(letter);
        ASSERT_TRUE(parity) << letter;
        // 31250 and 250000 have no termios speed constant, so the rate is read back as a number
        // rather than as a speed code.
        for (const std::uint32_t rate : {300u, 9600u, 31250u, 250000u}) {
            EXPECT_FALSE(port_.Configure(rate, *parity)) << letter << " " << rate;
            std::uint32_t kept = 0;
            ASSERT_FALSE(GetBaudRate(slave_.Get(), kept));
            EXPECT_EQ(kept, rate);
        }
    }
    for (const char* letter : {"", "X", "EN"}) {
        EXPECT_FALSE(ParityFromLetter(letter)) << letter;
    }
    EXPECT_EQ(port_.Configure(0, Parity::None), std::errc::invalid_argument);
}

TEST_F(SerialPortTest, ReadBackCatchesSettingsTheDeviceDidNotKeep) {
    // A pseudo-terminal drops parity, as a converter without parity support would; Configure
    // lets that pass for a pty only.
    ASSERT_FALSE(port_.Configure(9600, Parity::Even));
    EXPECT_EQ(CheckLineSettings(slave_.Get(), 9600, Parity::Even), std::errc::not_supported);
    EXPECT_FALSE(CheckLineSettings(slave_.Get(), 9600, Parity::None));
    // The line runs at 9600. Asking for 9700 is about 1 % off and passes; 10000 is 4 % off and
    // does not.
    EXPECT_FALSE(CheckLineSettings(slave_.Get(), 9700, Parity::None));
    EXPECT_EQ(CheckLineSettings(slave_.Get(), 10000, Parity::None), std::errc::not_supported);
}

TEST_F(SerialPortTest, RawBytesPassBothWays) {
    // CR, Ctrl-C, XON, XOFF, NUL and 0xFF would each be eaten or changed by a cooked line.
    const std::string bytes("\r\n\x03\x11\x13\x00\xff~", 8);
    port_.SetTimeouts({0, 0, 0});
    DeviceSends(bytes);
    EXPECT_EQ(Read(bytes.size()).bytes, bytes);
    ASSERT_FALSE(port_.Write(bytes).error);
    EXPECT_EQ(DeviceReceives(bytes.size()), bytes);
}

TEST_F(SerialPortTest, ReadEndsByTheTimeoutRules) {
    struct Case {
        const char* name;
        CommTimeouts timeouts;
        std::string waiting;  // sent by the device before the read
        std::size_t size;
        ReadEnd end;
        milliseconds at_least;
        milliseconds below;  // well under the wait a wrong rule would take
    };
    // Lower bounds above zero lie 5 ms under the nominal wait: 10 * 4 + 20 = 60 ms is checked as
    // 55. With the silent meter the 22 ms interval never starts, since it counts from a received
    // byte, and the 133 ms total ends the read.
    const Case cases[] = {
        {"interval after the last byte",
         {30, 0, 0},
         "abc",
         100,
         ReadEnd::TimedOut,
         milliseconds(25),
         milliseconds(600)},
        {"interval before a long total",
         {30, 0, 1000},
         "ab",
         100,
         ReadEnd::TimedOut,
         milliseconds(25),
         milliseconds(600)},
        {"total constant", {0, 0, 60}, "", 100, ReadEnd::TimedOut, milliseconds(55), milliseconds(600)},
        {"total with multiplier", {0, 10, 20}, "", 4, ReadEnd::TimedOut, milliseconds(55), milliseconds(600)},
        {"meter exchange, silent meter",
         {22, 0, 133},
         "",
         2048,
         ReadEnd::TimedOut,
         milliseconds(128),
         milliseconds(700)},
        {"immediate with bytes",
         {kMaxDword, 0, 0},
         "ab",
         100,
         ReadEnd::TimedOut,
         milliseconds(0),
         milliseconds(200)},
        {"immediate without bytes",
         {kMaxDword, 0, 0},
         "",
         100,
         ReadEnd::TimedOut,
         milliseconds(0),
         milliseconds(200)},
        {"first bytes end the read",
         {kMaxDword, kMaxDword, 1000},
         "xyz",
         100,
         ReadEnd::TimedOut,
         milliseconds(0),
         milliseconds(500)},
        {"first bytes never came",
         {kMaxDword, kMaxDword, 40},
         "",
         100,
         ReadEnd::TimedOut,
         milliseconds(35),
         milliseconds(600)},
        {"no time-outs waits for the whole length",
         {0, 0, 0},
         "abcd",
         4,
         ReadEnd::Filled,
         milliseconds(0),
         milliseconds(500)},
    };
    for (const Case& c : cases) {
        port_.SetTimeouts(c.timeouts);
        DeviceSends(c.waiting);
        // The size exceeds the bytes waiting wherever a time-out is expected, and the read takes
        // all that was sent, so no case leaves input for the next.
        const TimedRead read = Read(c.size);
        EXPECT_EQ(read.bytes, c.waiting) << c.name;
        EXPECT_EQ(read.result.end, c.end) << c.name;
        EXPECT_GE(read.elapsed, c.at_least) << c.name;
        EXPECT_LT(read.elapsed, c.below) << c.name;
    }
}

TEST_F(SerialPortTest, CompleteFrameEndsTheReadAtOnce) {
    // A read of 2048 bytes would otherwise run the full 2000 ms; ending below 1000 ms shows that
    // the callback stopped it.
    port_.SetTimeouts({0, 0, 2000});
    DeviceSends("~12\r");
    const TimedRead read = Read(2048, [](std::string_view received) { return received.ends_with('\r'); });
    EXPECT_EQ(read.result.end, ReadEnd::FrameComplete);
    EXPECT_EQ(read.bytes, "~12\r");
    EXPECT_LT(read.elapsed, milliseconds(1000));
}

TEST_F(SerialPortTest, BytesWaitingAndPurge) {
    DeviceSends("12345");
    EXPECT_EQ(port_.BytesWaiting(), 5u);
    ASSERT_FALSE(port_.Purge(Queues::Input));
    EXPECT_EQ(port_.BytesWaiting(), 0u);
    // These time-outs make the read return at once, so an empty result shows that the purge
    // dropped the bytes and not merely the count.
    port_.SetTimeouts({kMaxDword, 0, 0});
    EXPECT_EQ(Read(16).bytes, "");
}

TEST_F(SerialPortTest, HangUpMidReadReturnsWhatCame) {
    port_.SetTimeouts({0, 0, 0});
    // Tells the main thread that the read has taken both bytes. Closing the master earlier could
    // hang up the line before they were read, and the hang-up would not fall in the middle of a
    // read.
    std::promise<void> got_first_bytes;
    auto reading = std::async(std::launch::async, [&] {
        return Read(100, [&](std::string_view received) {
            if (received == "ab") {
                got_first_bytes.set_value();
            }
            return false;
        });
    });
    DeviceSends("ab");
    got_first_bytes.get_future().wait();
    // With all time-outs zero the read has no time limit, so this hang-up is what ends it.
    master_.Reset();
    ASSERT_EQ(reading.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    const TimedRead read = reading.get();
    EXPECT_EQ(read.result.end, ReadEnd::Closed);
    EXPECT_EQ(read.bytes, "ab");

    // A later read on the hung-up line must not wait either, though it has no time limit.
    const TimedRead again = Read(100);
    EXPECT_EQ(again.result.end, ReadEnd::Closed);
    EXPECT_LT(again.elapsed, milliseconds(200));
}

TEST_F(SerialPortTest, WriteGivesUpAtItsTimeout) {
    port_.SetTimeouts({0, 0, 0, 0, 30});
    // 1 MiB is more than the pseudo-terminal buffers, and nobody reads the master, so the write
    // stalls partway.
    const std::string flood(1 << 20, 'x');
    const auto start = Clock::now();
    const WriteResult result = port_.Write(flood);
    const auto elapsed = Clock::now() - start;
    EXPECT_EQ(result.error, std::errc::timed_out);
    EXPECT_LT(result.size, flood.size());
    EXPECT_GE(elapsed, milliseconds(25));
    EXPECT_LT(elapsed, milliseconds(600));
}

TEST(SerialPort, FailuresAreValues) {
    SerialPort port;
    EXPECT_EQ(port.Open("/nonexistent/ttyS0"), std::errc::no_such_file_or_directory);
    EXPECT_FALSE(port.IsOpen());
    char buffer[4];
    // No device is open, so the failure comes back in the result and not as an exception.
    const ReadResult read = port.Read(buffer);
    EXPECT_EQ(read.end, ReadEnd::Failed);
    EXPECT_EQ(read.error, std::errc::bad_file_descriptor);
    EXPECT_EQ(port.Write("x").error, std::errc::bad_file_descriptor);
    EXPECT_EQ(port.BytesWaiting(), 0u);
    // Not a terminal: opens like any file, as on Windows, but cannot be configured.
    ASSERT_FALSE(port.Open("/dev/null"));
    EXPECT_EQ(port.Configure(9600, Parity::None), std::errc::inappropriate_io_control_operation);
}

}  // namespace
}  // namespace platform
