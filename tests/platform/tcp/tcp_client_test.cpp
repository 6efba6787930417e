/*
 * Runs the TCP client against a socket in the same process on the loopback address. The fixture
 * connects first and accepts afterwards, which works in one thread because the kernel completes
 * the handshake into the backlog. The cases then play both ends in turn: the peer sends or closes,
 * the client reads with limits given per call, and the checks look at why the read ended and
 * whether the client still counts itself as connected. Time-outs keep the link; a close by the
 * peer or a failed write ends it.
 */
#include "platform/tcp/tcp_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace {

using std::chrono::milliseconds;

// A loopback socket made here; `backlog` < 0 binds without listening.
class Peer {
  public:
    // EXPECT is used here because ASSERT returns from the function, which does not compile in a
    // constructor.
    explicit Peer(int backlog = 4) {
        listener_.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The address still has port 0, so the system picks a free port and getsockname then tells
        // which. This keeps parallel runs from colliding.
        EXPECT_EQ(::bind(listener_.Get(), reinterpret_cast<sockaddr*>(&address), length), 0);
        EXPECT_EQ(::getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
        port_ = ntohs(address.sin_port);
        // Without listen the port stays taken yet refuses connections, which
        // RefusedWhenNothingListens relies on.
        if (backlog >= 0) {
            EXPECT_EQ(::listen(listener_.Get(), backlog), 0);
        }
    }

    std::uint16_t Port() const { return port_; }

    void Accept() {
        pollfd entry{listener_.Get(), POLLIN, 0};
        // Waiting at most two seconds turns a missing connection into a failure; accept4 alone
        // would block for good.
        ASSERT_EQ(::poll(&entry, 1, 2000), 1);
        connection_.Reset(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        ASSERT_TRUE(connection_.Valid());
    }

    void Send(std::string_view bytes) {
        ASSERT_EQ(::send(connection_.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }

    std::string Receive(std::size_t size) {
        std::string received(size, '\0');
        // MSG_WAITALL blocks until size bytes are in or the connection ends, so a request split by
        // TCP still comes back whole. An error gives an empty string.
        const ssize_t got = ::recv(connection_.Get(), received.data(), size, MSG_WAITALL);
        received.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        return received;
    }

    void Close() { connection_.Reset(); }

  private:
    UniqueFd listener_;
    UniqueFd connection_;
    std::uint16_t port_ = 0;
};

class TcpClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(client_.Connect("127.0.0.1", peer_.Port(), milliseconds(1000)));
        peer_.Accept();
    }

    struct TimedRead {
        std::string bytes;
        ReadResult result;
        Clock::duration elapsed;
    };

    TimedRead Read(std::size_t size, const ReadLimits& limits, const FrameComplete& complete = {}) {
        std::string buffer(size, '\0');
        const auto start = Clock::now();
        const ReadResult result = client_.Read(buffer, limits, complete);
        const auto elapsed = Clock::now() - start;
        buffer.resize(result.size);
        return {buffer, result, elapsed};
    }

    Peer peer_;
    TcpClient client_;
};

TEST_F(TcpClientTest, ExchangesAFrameAndEndsWhenItIsComplete) {
    EXPECT_TRUE(client_.Connected());
    ASSERT_FALSE(client_.Write("/?!\r\n", milliseconds(1000)).error);
    EXPECT_EQ(peer_.Receive(5), "/?!\r\n");
    peer_.Send("~answer\r");
    const TimedRead read = Read(2048, {milliseconds(2000), {}},
                                [](std::string_view received) { return received.ends_with('\r'); });
    EXPECT_EQ(read.result.end, ReadEnd::FrameComplete);
    EXPECT_EQ(read.bytes, "~answer\r");
    EXPECT_LT(read.elapsed, milliseconds(1000));
}

TEST_F(TcpClientTest, ReadTimeoutKeepsTheLink) {
    const TimedRead read = Read(1, {milliseconds(50), {}});
    EXPECT_EQ(read.result.end, ReadEnd::TimedOut);
    EXPECT_EQ(read.bytes, "");
    EXPECT_GE(read.elapsed, milliseconds(45));
    EXPECT_LT(read.elapsed, milliseconds(600));
    EXPECT_TRUE(client_.Connected());
}

TEST_F(TcpClientTest, PartialFramesAndWaitingBytes) {
    // As the polling thread reads: one byte with a time-out, then whatever is waiting.
    peer_.Send("~ab");
    EXPECT_EQ(Read(1, {milliseconds(1000), {}}).bytes, "~");
    EXPECT_EQ(client_.BytesWaiting(), 2u);
    // A total of zero asks for what is already there: the two bytes left after the tilde.
    const TimedRead waiting = Read(2048, {milliseconds(0), {}});
    EXPECT_EQ(waiting.bytes, "ab");
    EXPECT_LT(waiting.elapsed, milliseconds(200));

    peer_.Send("cd");
    // The interval counts from the last byte, so the read ends about 30 ms after "cd", long before
    // its 2000 ms total.
    const TimedRead rest = Read(2048, {milliseconds(2000), milliseconds(30)});
    EXPECT_EQ(rest.bytes, "cd");
    EXPECT_EQ(rest.result.end, ReadEnd::TimedOut);
    EXPECT_GE(rest.elapsed, milliseconds(25));
    EXPECT_LT(rest.elapsed, milliseconds(1000));
    EXPECT_TRUE(client_.Connected());
}

TEST_F(TcpClientTest, PeerCloseIsSeenWithoutAndAfterARead) {
    peer_.Send("~ab");
    peer_.Close();
    // What the peer sent before closing is still to be read.
    EXPECT_TRUE(client_.Connected());
    const TimedRead read = Read(2048, {milliseconds(2000), {}});
    EXPECT_EQ(read.bytes, "~ab");
    EXPECT_EQ(read.result.end, ReadEnd::Closed);
    // The read consumed the pending bytes and met the end of the stream, so the link now counts as
    // gone.
    EXPECT_FALSE(client_.Connected());

    // The same object connects again, this time by host name. Now the peer closes with nothing
    // unread, and Connected notices without a read.
    ASSERT_FALSE(client_.Connect("localhost", peer_.Port(), milliseconds(1000)));
    peer_.Accept();
    EXPECT_TRUE(client_.Connected());
    peer_.Close();
    EXPECT_FALSE(client_.Connected());
}

TEST_F(TcpClientTest, WritingToAClosedPeerFailsWithoutSigpipe) {
    peer_.Close();
    WriteResult result;
    // The first write may still be taken; the peer's reset fails a later one.
    for (int attempt = 0; attempt < 10 && !result.error; ++attempt) {
        result = client_.Write("request", milliseconds(200));
    }
    EXPECT_TRUE(result.error);
    EXPECT_FALSE(client_.Connected());
    // The failed write ended the link, so later calls report not_connected, even the read below
    // that is given no time limit.
    EXPECT_EQ(client_.Write("x", milliseconds(10)).error, std::errc::not_connected);
    char buffer[4];
    EXPECT_EQ(client_.Read(buffer, {}).error, std::errc::not_connected);
}

TEST_F(TcpClientTest, WriteGivesUpAtItsTimeout) {
    // 64 MiB exceeds what the socket buffers take while the peer reads nothing, so the write
    // stalls partway.
    const std::string flood(64 << 20, 'x');
    const auto start = Clock::now();
    const WriteResult result = client_.Write(flood, milliseconds(50));
    const auto elapsed = Clock::now() - start;
    EXPECT_EQ(result.error, std::errc::timed_out);
    EXPECT_LT(result.size, flood.size());
    EXPECT_GE(elapsed, milliseconds(45));
    EXPECT_LT(elapsed, milliseconds(1000));
    EXPECT_TRUE(client_.Connected());
}

TEST(TcpClient, RefusedWhenNothingListens) {
    const Peer bound_only(-1);
    TcpClient client;
    EXPECT_EQ(client.Connect("127.0.0.1", bound_only.Port(), milliseconds(1000)),
              std::errc::connection_refused);
    EXPECT_FALSE(client.Connected());
}

TEST(TcpClient, ConnectTimesOutWhenTheBacklogIsFull) {
    // A listener nobody accepts on drops new handshakes once its queue is full, which looks
    // like a host that does not answer.
    const Peer peer(0);
    // Keeps the clients that got through connected while the queue fills. How many do is up to the
    // kernel, hence a loop rather than one fixed attempt.
    std::vector<std::unique_ptr<TcpClient>> queued;
    for (int attempt = 0; attempt < 8; ++attempt) {
        auto client = std::make_unique<TcpClient>();
        const auto start = Clock::now();
        const std::error_code error = client->Connect("127.0.0.1", peer.Port(), milliseconds(100));
        const auto elapsed = Clock::now() - start;
        if (error) {
            EXPECT_EQ(error, std::errc::timed_out);
            EXPECT_GE(elapsed, milliseconds(95));
            EXPECT_LT(elapsed, milliseconds(1000));
            EXPECT_FALSE(client->Connected());
            return;
        }
        queued.push_back(std::move(client));
    }
    GTEST_SKIP() << "this kernel accepted every handshake; no silent peer to time out against";
}

}  // namespace
}  // namespace platform
