// Many slow and idle clients from one address, the per-address cap and the listening address:
// a client elsewhere is still served.

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <vector>

#include "tests/support/wait_until.h"
#include "tests/trelmo/web/http_client.h"
#include "tests/trelmo/web/loopback.h"
#include "tests/trelmo/web/page_fixture.h"
#include "tests/trelmo/web/web_folder_fixture.h"
#include "trelmo/web/web_server.h"

namespace trelmo {
namespace {

using ::testing::HasSubstr;
using testsupport::HttpClient;

// Linux treats the whole 127 network as loopback, so a client can come from this address without
// any setup and still count as a different one from the usual loopback address.
constexpr char kAttacker[] = "127.0.0.2";

// `server` is declared after `site`, `folder` and `pages`, so it is destroyed before the data it
// serves from.
class WebCrowdTest : public ::testing::Test {
  protected:
    // Each call replaces the server with a new one on a newly chosen port, and `port` follows it.
    // A failed ASSERT leaves this helper only; the calling test goes on.
    void Start(WebServerLimits limits = {}, const std::string& address = "") {
        server = std::make_unique<WebServer>(limits);
        port = testsupport::Free_Port();
        ASSERT_EQ(server->Start(port, site, address), std::nullopt);
    }
    bool Served() { return HttpClient(port).Get("/").has_value(); }

    testsupport::PageFixture pages;
    testsupport::WebFolderFixture folder;
    WebSite site{folder.Web(), pages.source};
    std::unique_ptr<WebServer> server;
    int32_t port = 0;
};

TEST_F(WebCrowdTest, SlowAndIdleClientsFromOneAddressLeaveOthersServed) {
    // The attackers' 2,300 sockets live in this process.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    // Raises the soft limit to the hard one for the whole process, since the usual soft limit may
    // be far below what the crowd needs.
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    // The crowd takes 2,300 descriptors, which leaves 200 of the 2,500 for everything else.
    ASSERT_GE(files.rlim_cur, 2500u) << "too few descriptors for the test";
    Start();

    std::vector<platform::UniqueFd> crowd;
    for (int i = 0; i < 2300; ++i) {
        crowd.push_back(testsupport::Connect(port, kAttacker));
        // The first 300 send headers without the closing blank line, so their requests never
        // become complete; the other 2,000 connect and stay silent.
        if (i < 300)
            testsupport::Send_All(crowd.back().Get(), "GET / HTTP/1.1\r\nHost: x\r\n");
    }
    for (int round = 0; round < 3; ++round) {
        // One more byte for each unfinished request keeps those clients looking active between the
        // checks.
        for (int i = 0; i < 300; ++i)
            testsupport::Send_All(crowd[i].Get(), "X");
        // Patience well below the attack's length: a server blocked by the crowd fails here.
        HttpClient client(port, "127.0.0.1", std::chrono::seconds(5));
        const std::optional<testsupport::HttpAnswer> answer = client.Get("/");
        ASSERT_TRUE(answer) << "round " << round;
        EXPECT_EQ(answer->status, 200);
        // Compares with the page built directly by the handler, so a truncated answer fails even
        // when its status is 200.
        EXPECT_EQ(answer->body, Handle_Request("/", "", site).Content());
    }
}

TEST_F(WebCrowdTest, OneAddressGetsNoMoreThanItsShare) {
    Start(WebServerLimits{.connections_per_address = 4});
    std::vector<platform::UniqueFd> held;
    for (int i = 0; i < 4; ++i)
        held.push_back(testsupport::Connect(port, kAttacker));
    // Each one counts once the server has taken it in.
    for (const platform::UniqueFd& sock : held) {
        // A complete request without "Connection: close" proves that the server has accepted the
        // connection and leaves it open, so that it still counts when the fifth one arrives.
        ASSERT_TRUE(testsupport::Send_All(sock.Get(), "GET /css/style.css HTTP/1.1\r\nHost: x\r\n\r\n"));
        ASSERT_THAT(testsupport::Read_Until_Closed(sock.Get(), std::chrono::milliseconds(500)),
                    HasSubstr("200 OK"));
    }
    const platform::UniqueFd fifth = testsupport::Connect(port, kAttacker);
    testsupport::Send_All(fifth.Get(), "GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    // Past the share there is no error page: the connection ends without a single byte.
    EXPECT_EQ(testsupport::Read_Until_Closed(fifth.Get()), "");
    EXPECT_TRUE(Served());
    // The share comes back once the server has seen them close.
    held.clear();
    // The server learns of the four closed sockets in its own time, so the request is repeated
    // until it succeeds or 5 seconds have passed.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return HttpClient(port, kAttacker).Get("/").has_value(); },
                                       std::chrono::seconds(5)));
}

// A connection attempt to `address` on the port.
bool Reachable(const char* address, int32_t port) {
    // A completed connect is enough and no request is sent; the socket closes on return.
    const platform::UniqueFd sock(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in to = testsupport::Loopback(port, address);
    return ::connect(sock.Get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
}

TEST_F(WebCrowdTest, ListensOnTheAddressGivenOrOnEveryAddress) {
    Start({}, "127.0.0.1");
    EXPECT_TRUE(Served());
    // The other address is loopback as well, so a refusal here can come only from the address the
    // server is bound to.
    EXPECT_FALSE(Reachable("127.0.0.3", port));
    Start({}, "");
    EXPECT_TRUE(Reachable("127.0.0.3", port));
    EXPECT_TRUE(Served());
}

TEST_F(WebCrowdTest, MovingToAnotherAddressOnTheSamePortTakesEffect) {
    Start({}, "127.0.0.1");
    // Calls Start on the running server and not the fixture's helper, which would build a new one.
    // The port is the same, so the changed address alone must make the server listen anew.
    ASSERT_EQ(server->Start(port, site, "127.0.0.3"), std::nullopt);
    EXPECT_TRUE(Reachable("127.0.0.3", port));
    EXPECT_FALSE(Reachable("127.0.0.1", port));
}

// One server is used for all attempts, so a failed start must also leave it able to report the
// next failure. The texts are a host name, an address with a part missing, one with a port and one
// with a leading space; the reason must quote the text given.
TEST_F(WebCrowdTest, AnAddressThatIsNoIpAddressLeavesTheServerInactive) {
    WebServer inactive;
    for (const char* address : {"localhost", "127.0.0", "10.0.0.1:80", " 127.0.0.1"}) {
        const std::optional<std::string> reason = inactive.Start(testsupport::Free_Port(), site, address);
        ASSERT_TRUE(reason) << address;
        EXPECT_THAT(*reason, HasSubstr(address));
        EXPECT_FALSE(inactive.Active());
    }
    // An address of no interface here: the system's reason.
    const std::optional<std::string> foreign = inactive.Start(testsupport::Free_Port(), site, "192.0.2.1");
    // This text is a well-formed address, so it gets past the parsing and fails when the system is
    // asked to bind it.
    ASSERT_TRUE(foreign);
    EXPECT_THAT(*foreign, HasSubstr("Cannot assign requested address"));
}

}  // namespace
}  // namespace trelmo
