/*
 * Drives the real serial channel over a pseudo-terminal, with the test playing the meter at the
 * other end. It checks the line settings and time-outs applied to the device, how the port is
 * opened and reopened, and when a read returns. Reads are timed in real time, while the fake clock
 * only supplies the stamps in the log. An optional modem link, chosen before a channel is built,
 * wraps the frames and decides when an answer is complete.
 */
#include "trelmo/meter/serial_channel.h"

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/fdwait/unique_fd.h"
#include "platform/serial/line_settings.h"
#include "tests/trelmo/meter/fake_clock.h"
#include "tests/trelmo/meter/recording_log.h"
#include "trelmo/meter/frame.h"
#include "trelmo/meter/frame_log.h"

namespace trelmo {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;
using ::testing::ElementsAre;

// Wraps frames in brackets both ways, as a gateway wraps them in packets, and binds a modem with the
// given time-outs.
class BracketLink final : public ModemLink {
  public:
    // The time-outs are handed back by Bound_Timeouts, which is how the channel learns that a
    // modem is in use. Default ones still count as a bound modem.
    explicit BracketLink(ModemTimeouts timeouts = {}) : timeouts_(timeouts) {}
    int32_t Find_Modem(const std::string&, int32_t) override { return 1; }
    void Begin_Session(int32_t) override {}
    bool Calls_Several_Numbers(int32_t) override { return false; }
    void Check_Registration(const ModemCall&) override {}
    bool Dial(const ModemCall&) override { return true; }
    bool Finish_Pass(const ModemCall&) override { return false; }
    std::optional<ModemTimeouts> Bound_Timeouts() override { return timeouts_; }
    std::string Filter_Outgoing(const std::string& frame) override { return "[" + frame + "]"; }
    // Drops the first and last characters without checking that they are brackets; anything
    // shorter than two gives an empty answer.
    std::string Filter_Incoming(const std::string& answer) override {
        return answer.size() < 2 ? std::string() : answer.substr(1, answer.size() - 2);
    }
    // Looks only at the end, so a bare meter frame, which ends in a carriage return, is not whole
    // here.
    bool Is_Whole(std::string_view received) override { return received.ends_with("]"); }

  private:
    ModemTimeouts timeouts_;
};

// 9600 baud gives the 12 ms and 23 ms line shares found in the expected time-outs below.
TSET4TM Meter() {
    TSET4TM meter;
    meter.Adress_SEB_2 = "001";
    meter.Password = "pa55w";
    meter.skorost = 9600;
    meter.parity = "E";
    return meter;
}

// The channel opens the slave side of a pseudo-terminal as "COM7"; the test plays the meter on the
// master side.
class SerialChannelTest : public ::testing::Test {
  protected:
    // Raw mode is set before use so that the terminal neither echoes bytes nor rewrites a carriage
    // return as a newline. The fixture keeps its own slave descriptor: tests read the line
    // settings through it, and the pair stays connected when the channel closes its side.
    SerialChannelTest() {
        int master = -1;
        int slave = -1;
        char name[256];
        EXPECT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        master_.Reset(master);
        slave_.Reset(slave);
        termios raw{};
        ::tcgetattr(master, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(master, TCSANOW, &raw);
        names_.Map(7, name);
    }

    // The modem link is picked here, once per channel. Set link_ before the call; changing it
    // later does not affect a channel already built.
    SerialChannel Channel(bool fast, int32_t Timeout_Obmen) {
        Settings settings;
        settings.Fast_Frame_End = fast;
        settings.Timeout_Merc230 = Timeout_Obmen;
        return SerialChannel("\\\\.\\COM7", names_, settings, clock_, log_, link_ ? *link_ : no_modem_);
    }

    // The terminal buffers what is written, so a test can send the answer first and read it
    // afterwards on the same thread.
    void MeterSends(const std::string& bytes) {
        ASSERT_EQ(::write(master_.Get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Waits up to 2 s for each further piece and returns what it has if none comes, so a missing
    // frame fails the comparison instead of hanging the test.
    std::string MeterReceives(std::size_t size) {
        std::string received;
        pollfd entry{master_.Get(), POLLIN, 0};
        while (received.size() < size && ::poll(&entry, 1, 2000) == 1) {
            char buffer[256];
            const ssize_t got = ::read(master_.Get(), buffer, sizeof buffer);
            if (got <= 0)
                break;
            received.append(buffer, static_cast<std::size_t>(got));
        }
        return received;
    }

    struct TimedAnswer {
        std::string sr;
        steady_clock::duration elapsed;
    };
    // Uses the system's steady clock because the device waits in real time; the fake clock would
    // show no time passing.
    TimedAnswer Read(SerialChannel& channel) {
        const auto start = steady_clock::now();
        std::string sr = channel.Read_Packet();
        return {sr, steady_clock::now() - start};
    }

    platform::UniqueFd master_;
    platform::UniqueFd slave_;
    platform::DeviceNameTable names_;
    FakeClock clock_{*platform::EncodeDateTime({2024, 3, 5, 12, 0, 0, 0})};
    RecordingLog log_;
    NoModemLink no_modem_;
    // Null means that channels are built with no_modem_.
    ModemLink* link_ = nullptr;
    const std::string answer_ = Close_Frame("~001M01234");
};

TEST_F(SerialChannelTest, ConfiguresTheLineAndTimeoutsForTheMeter) {
    SerialChannel channel = Channel(true, 10);
    TSET4TM meter = Meter();
    // Settings need an open device, so the order is Open_Port first and Setup_Port after it.
    EXPECT_FALSE(channel.Setup_Port(meter)) << "not open yet";
    ASSERT_TRUE(channel.Open_Port());
    ASSERT_TRUE(channel.Open_Port()) << "already open";

    ASSERT_TRUE(channel.Setup_Port(meter));
    uint32_t baud = 0;
    // The fixture's slave descriptor refers to the same terminal, so it sees what the channel set.
    // The call returns an error code, and false means success.
    ASSERT_FALSE(platform::GetBaudRate(slave_.Get(), baud));
    EXPECT_EQ(baud, 9600u);
    EXPECT_EQ(channel.Device().Timeouts(), (platform::CommTimeouts{22, 0, 133, 0, 0}));

    meter.skorost = 0;
    ASSERT_TRUE(channel.Setup_Port(meter));
    // The speed of 300 that replaces 0 is written back into the caller's record.
    EXPECT_EQ(meter.skorost, 300);
    ASSERT_FALSE(platform::GetBaudRate(slave_.Get(), baud));
    EXPECT_EQ(baud, 300u);

    meter.parity = "X";
    EXPECT_FALSE(channel.Setup_Port(meter));
    EXPECT_TRUE(channel.Device().IsOpen()) << "a bad letter in the record is no fault of the device";

    channel.Close();
    EXPECT_FALSE(channel.Device().IsOpen());
    EXPECT_TRUE(channel.Open_Port()) << "a closed port opens again";
}

TEST_F(SerialChannelTest, ADeviceThatHasGoneIsOpenedAfreshAtTheNextPoll) {
    SerialChannel channel = Channel(true, 10);
    TSET4TM meter = Meter();
    ASSERT_TRUE(channel.Open_Port());
    ASSERT_TRUE(channel.Setup_Port(meter));

    // The other side closes, as when a USB adapter is pulled: the device takes no settings any more.
    master_.Reset();
    // The failed setup also closes the port, so the next Open_Port opens the device anew instead
    // of finding it already open.
    EXPECT_FALSE(channel.Setup_Port(meter));
    EXPECT_FALSE(channel.Device().IsOpen()) << "kept open, it would fail for ever";
}

TEST_F(SerialChannelTest, APortThatCannotBeOpenedSaysWhy) {
    names_.Map(8, "/dev/missing-trelmo-tty");
    Settings settings;
    SerialChannel channel("\\\\.\\COM8", names_, settings, clock_, log_, no_modem_);
    EXPECT_FALSE(channel.Open_Port());
    // The expected text comes from the standard error code, so the test does not depend on the
    // wording of the system's message.
    EXPECT_EQ(channel.Open_Error(), std::make_error_code(std::errc::no_such_file_or_directory).message());
}

TEST_F(SerialChannelTest, VirtualComLeavesBaudAndParityToTheConverter) {
    // The line starts at 19200, unlike the meter's 9600, so a channel that applied the meter's
    // speed would be noticed.
    ASSERT_FALSE(platform::ApplyLineSettings(slave_.Get(), 19200, platform::Parity::None));
    termios cooked{};
    ASSERT_EQ(::tcgetattr(slave_.Get(), &cooked), 0);
    // Line mode would hold back bytes until a newline, and meter frames end in a carriage return.
    // Setup_Port has to clear it even when it leaves speed and parity alone.
    cooked.c_lflag |= ICANON;
    ASSERT_EQ(::tcsetattr(slave_.Get(), TCSANOW, &cooked), 0);
    SerialChannel channel = Channel(true, 10);
    TSET4TM meter = Meter();
    meter.Virtual_com = true;
    ASSERT_TRUE(channel.Open_Port());
    ASSERT_TRUE(channel.Setup_Port(meter));
    uint32_t baud = 0;
    ASSERT_FALSE(platform::GetBaudRate(slave_.Get(), baud));
    EXPECT_EQ(baud, 19200u);
    termios kept{};
    ASSERT_EQ(::tcgetattr(slave_.Get(), &kept), 0);
    EXPECT_EQ(kept.c_lflag & ICANON, 0u) << "the line carries raw bytes";
    // The time-outs still follow the speed in the meter's record, 9600, and not the 19200 of the
    // line.
    EXPECT_EQ(channel.Device().Timeouts(), (platform::CommTimeouts{22, 0, 133, 0, 0}));
}

TEST_F(SerialChannelTest, SetTimeoutsSwitchesBetweenModemDialogueAndMeterExchange) {
    const ModemTimeouts modem{.Timeout_propuska_packeta_merc228 = 600,
                              .Timeout_Wait_otvet_from_GSMmodem = 3000};
    BracketLink link(modem);
    link_ = &link;
    SerialChannel channel = Channel(true, 10);
    TSET4TM meter = Meter();
    meter.Timeout = 2000;
    ASSERT_TRUE(channel.Open_Port());
    ASSERT_TRUE(channel.Setup_Port(meter));
    // Setup_Port does not count the meter's own Timeout of 2000: the total would be 133, which the
    // modem raises to 1100. That Timeout enters only with the switch to meter mode below.
    EXPECT_EQ(channel.Device().Timeouts(), (platform::CommTimeouts{0, 0, 1100, 1000, 1000}));

    channel.Set_Timeouts(TimeoutMode::Modem, meter);
    EXPECT_EQ(channel.Device().Timeouts(), (platform::CommTimeouts{0, 0, 3000, 1000, 1000}));
    channel.Set_Timeouts(TimeoutMode::Meter, meter);  // the meter's own Timeout: 23 + 2000 + 100
    EXPECT_EQ(channel.Device().Timeouts(), (platform::CommTimeouts{22, 0, 2123, 0, 0}));

    // The first channel keeps its link; only the one built next is without a modem.
    link_ = nullptr;
    SerialChannel without_modem = Channel(true, 10);
    ASSERT_TRUE(without_modem.Open_Port());
    without_modem.Set_Timeout_Profil(10);
    without_modem.Set_Timeouts(TimeoutMode::Meter, meter);
    // The profile time-out of 10 is added to both values: 22 + 10 = 32 and 2123 + 10 = 2133.
    EXPECT_EQ(without_modem.Device().Timeouts(), (platform::CommTimeouts{32, 0, 2133, 0, 0}));
}

TEST_F(SerialChannelTest, ExchangesOneFrameAndLogsItWithoutThePassword) {
    // With the fast frame end off, the read ends by the 22 ms interval and not by recognising the
    // frame.
    SerialChannel channel = Channel(false, 10);
    TSET4TM meter = Meter();
    ASSERT_TRUE(channel.Open_Port());
    ASSERT_TRUE(channel.Setup_Port(meter));

    const std::string request = Link_Check_Request(meter);
    channel.Send_Packet(request);
    // Taking the request off the line shows that it was sent with the real password, which only
    // the log masks.
    EXPECT_EQ(MeterReceives(request.size()), request);
    MeterSends(answer_);
    EXPECT_EQ(Read(channel).sr, answer_);
    EXPECT_THAT(log_.lines, ElementsAre("12:00:00" + Sent_Frame_Line(request),
                                        "12:00:00" + Received_Answer_Line(answer_)));
    EXPECT_EQ(log_.lines[0].find("pa55w"), std::string::npos);
}

TEST_F(SerialChannelTest, FastFrameEndReturnsBeforeTheIntervalTimeout) {
    // T = 400: the interval is 412 ms and the total 523 ms.
    SerialChannel channel = Channel(true, 400);
    TSET4TM meter = Meter();
    ASSERT_TRUE(channel.Open_Port());
    ASSERT_TRUE(channel.Setup_Port(meter));

    channel.Send_Packet(Link_Check_Request(meter));
    MeterSends(answer_);
    const TimedAnswer whole = Read(channel);
    EXPECT_EQ(whole.sr, answer_);
    // The limit lies well below the 412 ms interval, so the read must have ended on recognising
    // the whole frame.
    EXPECT_LT(whole.elapsed, milliseconds(300));

    // An answer without its end still waits for the time-out.
    channel.Send_Packet(Link_Check_Request(meter));
    // Eight characters stop short of the sum and the carriage return, so the frame cannot be taken
    // as whole.
    MeterSends(answer_.substr(0, 8));
    const TimedAnswer cut = Read(channel);
    EXPECT_EQ(cut.sr, answer_.substr(0, 8));
    // The bound is a little under the 412 ms interval to leave room for timer granularity.
    EXPECT_GE(cut.elapsed, milliseconds(400));
}

TEST_F(SerialChannelTest, BytesLeftFromAnEarlierAnswerKeepTheFullTimeouts) {
    SerialChannel channel = Channel(true, 100);  // interval 112 ms
    TSET4TM meter = Meter();
    ASSERT_TRUE(channel.Open_Port());
    ASSERT_TRUE(channel.Setup_Port(meter));

    const std::string late = Close_Frame("~001RA");
    // These bytes are already waiting when the request goes out, which is how the channel can tell
    // that the next read may begin with an old answer.
    MeterSends(late);
    channel.Send_Packet(Link_Check_Request(meter));
    MeterSends(answer_);
    // The late answer is not taken for this one: both come in and fail the sum together.
    const TimedAnswer both = Read(channel);
    EXPECT_EQ(both.sr, late + answer_);
    // Both frames were there at once, so the elapsed time comes from waiting out the 112 ms
    // interval.
    EXPECT_GE(both.elapsed, milliseconds(100));
}

TEST_F(SerialChannelTest, ModemFiltersFramesAndSaysWhenAnAnswerIsWhole) {
    BracketLink link;
    link_ = &link;
    // T = 111 with a modem: a fixed total of 111 ms.
    SerialChannel short_total = Channel(true, 111);
    TSET4TM meter = Meter();
    ASSERT_TRUE(short_total.Open_Port());
    ASSERT_TRUE(short_total.Setup_Port(meter));
    EXPECT_EQ(short_total.Device().Timeouts(), (platform::CommTimeouts{0, 0, 111, 200, 200}));
    short_total.Close();

    // T = 700 with a modem: at least 1100 ms, unless the link finds the answer whole.
    SerialChannel channel = Channel(true, 700);
    ASSERT_TRUE(channel.Open_Port());
    ASSERT_TRUE(channel.Setup_Port(meter));
    EXPECT_EQ(channel.Device().Timeouts(), (platform::CommTimeouts{0, 0, 1100, 1000, 1000}));
    const std::string request = Link_Check_Request(meter);
    channel.Send_Packet(request);
    // The two extra characters are the brackets added by the link on the way out.
    EXPECT_EQ(MeterReceives(request.size() + 2), "[" + request + "]");
    MeterSends("[" + answer_ + "]");
    const TimedAnswer answer = Read(channel);
    EXPECT_EQ(answer.sr, answer_);
    // Far less than the fixed total of 1100 ms, so the read ended because the link saw the closing
    // bracket.
    EXPECT_LT(answer.elapsed, milliseconds(800));
    // The log shows the frames without brackets: the request before it is wrapped, the answer
    // after it is unwrapped.
    EXPECT_THAT(log_.lines, ElementsAre("12:00:00" + Sent_Frame_Line(request),
                                        "12:00:00" + Received_Answer_Line(answer_)));

    // A meter frame on its own is no whole answer through this link.
    channel.Send_Packet(request);
    MeterReceives(request.size() + 2);
    MeterSends(answer_);
    // The carriage return that ends a frame without a modem does not count here, so the read runs
    // to the 1100 ms total.
    EXPECT_GE(Read(channel).elapsed, milliseconds(1000));
}

}  // namespace
}  // namespace trelmo
