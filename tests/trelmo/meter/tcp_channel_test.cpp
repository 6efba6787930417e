/*
 * Drives the TCP channel through connecting, sending, reading and reconnecting over a real
 * loopback socket, while its pauses run on a fake clock. The clock's callback records each pause
 * and can have the peer send more bytes in the middle of one, so no second thread is needed for
 * the far end. A test usually connects, which also clears the log and the recorded pauses, then
 * sends a request, lets the peer answer and reads. It then compares the returned packet, the log
 * lines and the sum of the pauses. Each test runs with the fast frame end off and on.
 */
#include "trelmo/meter/tcp_channel.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/fdwait/unique_fd.h"
#include "tests/trelmo/meter/fake_clock.h"
#include "tests/trelmo/meter/recording_log.h"
#include "trelmo/meter/frame.h"
#include "trelmo/meter/frame_log.h"

namespace trelmo {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The converter: a loopback listener and the one connection the channel makes to it.
class Peer {
  public:
    // The port is left zero, so the kernel picks a free one and getsockname tells which; parallel
    // runs cannot collide. The checks are EXPECT because gtest's ASSERT cannot be used in a
    // constructor.
    Peer() {
        listener_.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(listener_.Get(), reinterpret_cast<sockaddr*>(&address), length), 0);
        EXPECT_EQ(::listen(listener_.Get(), 4), 0);
        EXPECT_EQ(::getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
        port_ = ntohs(address.sin_port);
    }

    int32_t port() const { return port_; }
    std::string Name() const { return "127.0.0.1:" + std::to_string(port_); }

    // Takes the connection the channel has made; false when there is none.
    bool Accept() {
        pollfd entry{listener_.Get(), POLLIN, 0};
        if (::poll(&entry, 1, 2000) != 1)
            return false;
        // The accepted socket is blocking, unlike the listener, which is why Receive polls before
        // each recv.
        connection_.Reset(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        return connection_.Valid();
    }

    // MSG_NOSIGNAL turns a write to a closed connection into a failed check instead of a SIGPIPE
    // that would kill the test program.
    void Send(const std::string& bytes) {
        ASSERT_EQ(::send(connection_.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
        Delivered();
    }

    // Returns early with what came when 2 seconds pass without data or the channel closes. It can
    // also return more than size, since recv takes up to 256 bytes at once, so comparing the
    // result with the expected request also exposes surplus bytes.
    std::string Receive(std::size_t size) {
        std::string received;
        pollfd entry{connection_.Get(), POLLIN, 0};
        while (received.size() < size && ::poll(&entry, 1, 2000) == 1) {
            char buffer[256];
            const ssize_t got = ::recv(connection_.Get(), buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            received.append(buffer, static_cast<std::size_t>(got));
        }
        return received;
    }

    void Close() {
        ::shutdown(connection_.Get(), SHUT_WR);
        // The FIN takes a sequence number and so counts as unacknowledged too; once this returns,
        // the channel's side knows the link has ended and its next read cannot miss it.
        Delivered();
        connection_.Reset();
    }

    void Stop_Listening() { listener_.Reset(); }

  private:
    // Returns once the channel's side has acknowledged everything sent, so it can read it.
    void Delivered() {
        const auto deadline = std::chrono::steady_clock::now() + seconds(2);
        // Starts at 1 so that a failing ioctl, which leaves the value alone, ends in a failed
        // check rather than passing as delivered.
        int unacknowledged = 1;
        while (::ioctl(connection_.Get(), SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        EXPECT_EQ(unacknowledged, 0);
    }

    platform::UniqueFd listener_;
    platform::UniqueFd connection_;
    int32_t port_ = 0;
};

// Run with the fast frame end on (true) and off.
class TcpChannelTest : public ::testing::TestWithParam<bool> {
  protected:
    TcpChannelTest() {
        clock_.on_sleep = [this](milliseconds elapsed) {
            // The clock reports the total slept since it was made, so the single pause is the
            // difference: totals of 1000 and then 1010 give pauses of 1000 and 10.
            const milliseconds slept = elapsed - last_elapsed_;
            last_elapsed_ = elapsed;
            sleeps_.push_back(slept);
            if (on_sleep_)
                on_sleep_(slept);
        };
    }

    // The read timeout does not show up in the recorded pauses. Tests in which the peer stays
    // silent pass 50 ms to keep the run short.
    TcpChannel Channel(milliseconds read_timeout = milliseconds(7000)) {
        Settings settings;
        settings.Timeout_Merc230 = 10;
        settings.Fast_Frame_End = GetParam();
        return TcpChannel("127.0.0.1", peer_.port(), settings, clock_, log_,
                          {read_timeout, milliseconds(10000)});
    }

    // Starts the channel on a connected link and forgets what that logged and slept. With the fast
    // frame end on, a first exchange settles the pause after connecting, and the clock moves as far
    // as that pause would have, so both runs go on from the same moment.
    void Connect(TcpChannel& channel) {
        channel.Start();
        ASSERT_TRUE(peer_.Accept());
        if (GetParam()) {
            Request(channel);
            peer_.Send(answer_);
            ASSERT_EQ(channel.Read_Packet(), answer_);
            // The exchange has slept the 10 ms of Send_Packet, so 990 ms are added and the clock
            // stands at 12:00:01, as after the 1000 ms that Start sleeps without the fast frame
            // end. The log times expected in the tests rest on this.
            clock_.Sleep(milliseconds(1000) - Slept());
        }
        Forget();
    }

    // Recognises the pause by its length alone. The wait for the rest of a short answer is also
    // 1000 ms, so the count has meaning only where no such answer is read.
    int Start_Pauses() const {
        return static_cast<int>(std::count(sleeps_.begin(), sleeps_.end(), milliseconds(1000)));
    }

    // The running total in last_elapsed_ must stay, or the next pause would be recorded as
    // everything slept so far.
    void Forget() {
        log_.lines.clear();
        sleeps_.clear();
    }

    // Sends the link check and has the peer take it.
    void Request(TcpChannel& channel) {
        // Adds a 10 ms pause to the record. A failed ASSERT leaves only this helper, not the test
        // that called it.
        channel.Send_Packet(request_);
        ASSERT_EQ(peer_.Receive(request_.size()), request_);
    }

    milliseconds Slept() const {
        milliseconds total{0};
        for (const milliseconds slept : sleeps_)
            total += slept;
        return total;
    }

    // The pause before reading: gone with the fast frame end.
    milliseconds Read_Pause() const { return GetParam() ? milliseconds(0) : milliseconds(8 + 10); }

    static TSET4TM Meter() {
        TSET4TM meter;
        meter.Adress_SEB_2 = "001";
        // A value easy to spot, so that a test can search the log for it.
        meter.Password = "pa55w";
        return meter;
    }

    FakeClock clock_{*platform::EncodeDateTime({2024, 3, 5, 12, 0, 0, 0})};
    milliseconds last_elapsed_{0};
    std::vector<milliseconds> sleeps_;
    std::function<void(milliseconds slept)> on_sleep_;
    RecordingLog log_;
    Peer peer_;
    const std::string request_ = Link_Check_Request(Meter());
    const std::string answer_ = Close_Frame("~001M01234");
};

INSTANTIATE_TEST_SUITE_P(FastFrameEnd, TcpChannelTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "On" : "Off";
                         });

// The pause after connecting: always without the fast frame end; with it, only for a converter
// that fails the first exchange, and then once, before the next.
TEST_P(TcpChannelTest, StartConnectsAndPausesUnlessTheConverterTakesDataAtOnce) {
    TcpChannel channel = Channel();
    channel.Start();
    EXPECT_TRUE(peer_.Accept());
    // The line carries the time before the pause, and connecting alone already counts as a good
    // poll.
    EXPECT_THAT(log_.lines, ElementsAre("12:00:00 Connect OK "));
    EXPECT_EQ(Start_Pauses(), GetParam() ? 0 : 1);
    EXPECT_EQ(platform::FormatDateTimeText(channel.Date_TimeLastOprosGood()), "05.03.2024 12:00:00");

    Request(channel);
    peer_.Send(answer_);
    EXPECT_EQ(channel.Read_Packet(), answer_);
    Request(channel);
    peer_.Send("ab");  // a failed exchange after a good one needs no pause
    EXPECT_EQ(channel.Read_Packet(), "");
    EXPECT_EQ(Start_Pauses(), GetParam() ? 0 : 1);
}

TEST_P(TcpChannelTest, ConverterFailingTheFirstExchangeGetsThePauseOnce) {
    TcpChannel channel = Channel(milliseconds(50));
    channel.Start();
    ASSERT_TRUE(peer_.Accept());
    for (int exchange = 0; exchange < 2; ++exchange) {
        Request(channel);
        EXPECT_EQ(channel.Read_Packet(), "");
        EXPECT_EQ(Start_Pauses(), 1) << exchange;
        // The first failed read ends with the owed 1000 ms. After the second, the last pause is
        // still the 10 ms from sending, because that read slept nothing.
        if (GetParam()) {
            EXPECT_EQ(sleeps_.back(), exchange == 0 ? milliseconds(1000) : milliseconds(10))
                << "after the read";
        }
    }
    Request(channel);
    peer_.Send(answer_);
    EXPECT_EQ(channel.Read_Packet(), answer_);
    EXPECT_EQ(Start_Pauses(), 1);
}

TEST_P(TcpChannelTest, CollectsACompleteAnswer) {
    TcpChannel channel = Channel();
    Connect(channel);
    Request(channel);
    peer_.Send(answer_);
    EXPECT_EQ(channel.Read_Packet(), answer_);

    EXPECT_EQ(Slept(), milliseconds(10) + Read_Pause());
    // The buffer line is written after the first byte, the tilde (7E), has been taken, hence the
    // size less one.
    EXPECT_THAT(log_.lines,
                ElementsAre("12:00:01" + Sent_Frame_Line(request_),
                            "12:00:01 RecvBufferSize " + std::to_string(answer_.size() - 1) + "  7E ",
                            "12:00:01" + Received_Answer_Line(answer_)));
    EXPECT_THAT(log_.lines, Not(Contains(HasSubstr("pa55w"))));
    EXPECT_EQ(platform::FormatDateTimeText(channel.Date_TimeLastOprosGood()), "05.03.2024 12:00:01");
}

TEST_P(TcpChannelTest, ShortAnswerWaits1000And6000MsForItsRest) {
    TcpChannel channel = Channel();
    Connect(channel);
    Request(channel);
    // Set only after Connect, whose own 1000 ms pause would otherwise trigger the first send. The
    // answer then arrives as "~00", "1" and the rest, each piece during the wait meant for it.
    on_sleep_ = [this](milliseconds slept) {
        if (slept == milliseconds(1000))
            peer_.Send(answer_.substr(3, 1));
        if (slept == milliseconds(6000))
            peer_.Send(answer_.substr(4));
    };
    peer_.Send(answer_.substr(0, 3));
    EXPECT_EQ(channel.Read_Packet(), answer_);

    // 7520 ms with the fast frame end and 7538 ms without: the extra 18 are the pause before
    // reading.
    EXPECT_EQ(Slept(), milliseconds(10) + Read_Pause() + milliseconds(10 + 500 + 1000 + 6000));
    EXPECT_THAT(log_.lines, Contains(" принят неполный пакет ~00"));
    EXPECT_THAT(log_.lines, Contains(" опять принят неполный пакет ~001"));
}

TEST_P(TcpChannelTest, ShortAnswerKeepsWhatCameWhenTheRestNeverDoes) {
    TcpChannel channel = Channel(milliseconds(50));
    Connect(channel);
    Request(channel);
    peer_.Send("~0");
    EXPECT_EQ(channel.Read_Packet(), "~0");

    // The same waits as when the rest does come: silence does not shorten them, and the 50 ms
    // timeouts are not part of the sum.
    EXPECT_EQ(Slept(), milliseconds(10) + Read_Pause() + milliseconds(10 + 500 + 1000 + 6000));
    EXPECT_THAT(log_.lines, Contains(HasSubstr(" вышел таймаут " + peer_.Name())).Times(2));
}

TEST_P(TcpChannelTest, AnswerNotStartingWithTildeIsDropped) {
    TcpChannel channel = Channel();
    Connect(channel);
    Request(channel);
    peer_.Send("x" + answer_);
    EXPECT_EQ(channel.Read_Packet(), "");
    EXPECT_THAT(log_.lines, Contains(" начало пакета не то x" + answer_));

    // A short one gets the first wait but not the ones for an answer's rest.
    Request(channel);
    peer_.Send("ab");
    // Also drops the 10 ms of the request, so the sum below covers the read alone.
    Forget();
    EXPECT_EQ(channel.Read_Packet(), "");
    EXPECT_EQ(Slept(), Read_Pause() + milliseconds(10 + 500));
    EXPECT_THAT(log_.lines, Contains(" принят неполный пакет ab"));
    EXPECT_THAT(log_.lines, Contains(" опять принят неполный пакет ab"));
    EXPECT_THAT(log_.lines, Contains(" начало пакета не то ab"));
}

TEST_P(TcpChannelTest, SilentMeterGivesTheReadErrorLine) {
    TcpChannel channel = Channel(milliseconds(50));
    Connect(channel);
    Request(channel);
    EXPECT_EQ(channel.Read_Packet(), "");
    EXPECT_THAT(log_.lines, ElementsAre("12:00:01" + Sent_Frame_Line(request_),
                                        "12:00:01 ошибка при чтении пакета от " + peer_.Name() +
                                            " последний опрос 05.03.2024 12:00:01",
                                        "12:00:01 <-   "));
}

TEST_P(TcpChannelTest, DroppedLinkIsRebuiltAfter40SecondsOfSilence) {
    TcpChannel channel = Channel();
    Connect(channel);
    // Nothing is sent beforehand: the read itself has to notice the closed link.
    peer_.Close();

    EXPECT_EQ(channel.Read_Packet(), "");
    EXPECT_EQ(Slept(), Read_Pause() + milliseconds(800));
    EXPECT_THAT(log_.lines, ElementsAre(" нет соединения c " + peer_.Name(), "12:00:01 <-   "));

    // The first read ended about 800 ms after 12:00:01, so this moves the clock to about
    // 12:00:41.8 and the pauses of the next read carry it to 12:00:42.
    clock_.Sleep(seconds(40));
    Forget();
    EXPECT_EQ(channel.Read_Packet(), "");
    EXPECT_THAT(log_.lines,
                ElementsAre(" нет соединения c " + peer_.Name(), " пробую убрать соединение  " + peer_.Name(),
                            " пробую соединиться с  " + peer_.Name(), "12:00:42 <-   "));
    ASSERT_TRUE(peer_.Accept());
    EXPECT_EQ(platform::FormatDateTimeText(channel.Date_TimeLastOprosGood()), "05.03.2024 12:00:42");

    Request(channel);
    peer_.Send(answer_);
    EXPECT_EQ(channel.Read_Packet(), answer_);
}

TEST_P(TcpChannelTest, FailedConnectIsRetriedOncePer40Seconds) {
    // The port number is kept, so the channel dials an address where nobody listens and the log
    // lines can still be matched by name.
    peer_.Stop_Listening();
    TcpChannel channel = Channel();
    channel.Start();
    EXPECT_THAT(log_.lines, ElementsAre());
    EXPECT_THAT(sleeps_, ElementsAre(milliseconds(1000))) << "no converter took the connection";

    // Never connected: the first read tries at once.
    EXPECT_EQ(channel.Read_Packet(), "");
    EXPECT_THAT(log_.lines, Contains(" пробую соединиться с  " + peer_.Name()));
    // 30.12.1899 is day zero of the date type: no poll has succeeded yet.
    EXPECT_THAT(log_.lines, Contains("12:00:01 ошибка при чтении пакета от " + peer_.Name() +
                                     " последний опрос 30.12.1899"));

    Forget();
    // The attempt made by the read above began the 40 seconds. With 39 more the next read must not
    // dial; the further second below takes it past the limit.
    clock_.Sleep(seconds(39));
    EXPECT_EQ(channel.Read_Packet(), "");
    EXPECT_THAT(log_.lines, Not(Contains(HasSubstr(" пробую "))));

    clock_.Sleep(seconds(1));
    Forget();
    EXPECT_EQ(channel.Read_Packet(), "");
    EXPECT_THAT(log_.lines, Contains(HasSubstr(" пробую соединиться с  ")));
}

TEST_P(TcpChannelTest, BytesArrivingLateBelongToTheNextExchange) {
    TcpChannel channel = Channel();
    Connect(channel);
    Request(channel);
    peer_.Send(answer_);
    EXPECT_EQ(channel.Read_Packet(), answer_);

    // A whole answer the meter repeats after the read ended spoils the next exchange instead of
    // standing in for its answer.
    const std::string late = Close_Frame("~001M00007");
    peer_.Send(late);
    Request(channel);
    // The answer comes while the channel waits before reading.
    on_sleep_ = [this](milliseconds slept) {
        // The answer leaves only when the channel sleeps exactly 8 ms. The test therefore demands
        // that wait in both runs, even though an ordinary read with the fast frame end has no
        // pause.
        if (slept == milliseconds(8))
            peer_.Send(answer_);
    };
    EXPECT_EQ(channel.Read_Packet(), late + answer_);
}

}  // namespace
}  // namespace trelmo
