/*
 * Runs a real WebServer on a loopback port and checks what goes over the wire: status, headers,
 * bodies and closed connections. Ordinary requests go through httplib; raw sockets send what such
 * a client would alter or never send, such as odd targets and half a request. Expected pages come
 * from Handle_Request on the same site, so these tests check the transport and leave the page text
 * to others. Start gives std::nullopt on success and otherwise the reason as text. The port tests
 * at the end make their own server, since the fixture's is already running.
 */
#include "trelmo/web/web_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <ostream>
#include <string>

#include "tests/trelmo/web/loopback.h"
#include "tests/trelmo/web/page_fixture.h"
#include "tests/trelmo/web/web_folder_fixture.h"

namespace trelmo {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using testsupport::Free_Port;
using testsupport::Raw_Exchange;

// `site` refers to the tables and the folder, so it is declared after them, and the server last,
// to be destroyed first.
class WebServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        port = Free_Port();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_EQ(server.Start(port, site), std::nullopt);
    }
    // Each call makes a new client and so a new connection; a test that wants to keep one holds on
    // to the client.
    httplib::Client Client() const {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(std::chrono::seconds(20));
        return client;
    }
    std::string Expected_Page(const std::string& document) const {
        return Handle_Request(document, "", site).content;
    }

    testsupport::PageFixture pages;
    testsupport::WebFolderFixture folder;
    WebSite site{folder.Web(), pages.source};
    // One second keeps the test with half-open clients short, and is well below the 20 seconds the
    // test client waits.
    WebServer server{WebServerLimits{.read_timeout = std::chrono::seconds(1)}};
    int32_t port = 0;
};

TEST_F(WebServerTest, GeneratedPageIsWindows1251HtmlWithoutCaching) {
    const httplib::Result result = Client().Get("/titek.php");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    // The answer itself says just "text/html"; the server adds the character set. A style sheet
    // goes out without one.
    EXPECT_EQ(result->get_header_value("Content-Type"), "text/html; charset=windows-1251");
    EXPECT_EQ(result->get_header_value("Cache-Control"), "no-cache");
    EXPECT_EQ(result->body, Expected_Page("/titek.php"));
}

TEST_F(WebServerTest, EveryMethodGetsTheSameAnswer) {
    httplib::Client client = Client();
    const std::string page = Expected_Page("/");
    EXPECT_EQ(client.Post("/", "x=1", "application/x-www-form-urlencoded")->body, page);
    EXPECT_EQ(client.Put("/", "", "text/plain")->body, page);
    EXPECT_EQ(client.Delete("/")->body, page);
    EXPECT_EQ(client.Options("/")->status, 200);
    const httplib::Result head = client.Head("/");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    // HEAD gets the status of the page but no body, though GET on "/" has one.
    EXPECT_EQ(head->body, "");
}

// The body of a request is not read: the answer asks the client not to send more on that
// connection, where the body would be taken for the next request.
TEST_F(WebServerTest, RequestWithABodyClosesItsConnection) {
    // The five bytes of "x=123" match Content-Length, so the request is complete. HTTP/1.1 keeps a
    // connection open by default, so "close" has to come from the server.
    const std::string answer =
        Raw_Exchange(port, "POST /css/style.css HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nx=123");
    EXPECT_THAT(answer, StartsWith("HTTP/1.1 200"));
    EXPECT_THAT(answer, HasSubstr("\r\nConnection: close\r\n"));
    EXPECT_THAT(answer, HasSubstr("body { color: red; }"));
}

TEST_F(WebServerTest, QueryReachesThePageUndecoded) {
    httplib::Client client = Client();
    EXPECT_THAT(client.Get("/titek.php?p_ti=M2")->body, HasSubstr("<OPTION selected value = M2>"));
    // %4D is "M": if the query were decoded, this would select meter M2 as the line above does.
    EXPECT_THAT(client.Get("/titek.php?p_ti=%4D2")->body, Not(HasSubstr("<OPTION selected")));
}

TEST_F(WebServerTest, StaticFilesKeepTheirTypeAndNoCacheControl) {
    const httplib::Result css = Client().Get("/css/style.css");
    ASSERT_TRUE(css);
    EXPECT_EQ(css->status, 200);
    EXPECT_EQ(css->get_header_value("Content-Type"), "text/css");
    EXPECT_FALSE(css->has_header("Cache-Control"));
    EXPECT_EQ(css->body, "body { color: red; }\r\nh1 {}\r\n");
    EXPECT_EQ(Client().Get("/index-7.html")->get_header_value("Cache-Control"), "no-cache");
}

TEST_F(WebServerTest, PicturesAreStreamedByteForByte) {
    // 7 is odd, so i * 7 % 256 runs through all 256 byte values, zero, CR and LF among them. A
    // picture treated as text would not come back the same.
    std::string picture;
    for (int i = 0; i < 300'000; ++i)
        picture += static_cast<char>(i * 7 % 256);
    folder.dir.Write("web/img/big.jpg", picture);
    const httplib::Result result = Client().Get("/img/big.jpg");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->get_header_value("Content-Type"), "image/jpeg");
    // Compared inside EXPECT_TRUE so that a failure does not print 300,000 bytes twice.
    EXPECT_TRUE(result->body == picture);
}

TEST_F(WebServerTest, MissingFilesAre404WithAnEmptyBody) {
    // "/readme.txt" and "/alarm.php" exist in the folder but are not served. "/TITEK.PHP" shows
    // that page names depend on case.
    for (const char* path : {"/missing.css", "/readme.txt", "/alarm.php", "/TITEK.PHP", "/../cnf.ini"}) {
        const httplib::Result result = Client().Get(path);
        ASSERT_TRUE(result) << path;
        EXPECT_EQ(result->status, 404) << path;
        EXPECT_EQ(result->body, "") << path;
    }
}

class RawTargetTest : public WebServerTest, public ::testing::WithParamInterface<std::string> {};

// Whatever the request line says, nothing from outside the web folder comes back; the answer is a
// refusal or a closed connection.
TEST_P(RawTargetTest, NeverAnswersWithAFileFromOutside) {
    // Sent raw so that the target arrives exactly as written, with no client tidying up dots or
    // escapes. "Connection: close" asks the server to end the exchange after its answer.
    const std::string answer =
        Raw_Exchange(port, "GET " + GetParam() + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_THAT(answer, Not(HasSubstr(testsupport::kSecret)));
    // An empty answer means that the connection was closed without a reply, which is accepted too.
    if (!answer.empty()) {
        EXPECT_THAT(answer, StartsWith("HTTP/1.1 4"));
    }
}

// %2e is a dot, %2f a slash and %5c a backslash; %252e decodes once to %2e, which must not be
// decoded again into a dot. The long query is put on a page that exists, so its length alone is
// the reason for refusal.
INSTANTIATE_TEST_SUITE_P(
    Targets, RawTargetTest,
    ::testing::Values("/../secret.css", "/../cnf.ini", "/%2e%2e/secret.css", "/%2E%2E/secret.css",
                      "/%2e%2e%2fsecret.css", "/.%2e/secret.css", "/css/%2e%2e/%2e%2e/secret.css",
                      "/..%5csecret.css", "/%5c..%5csecret.css", "/..\\secret.css", "/%252e%252e/secret.css",
                      "/%c0%ae%c0%ae/secret.css", "/%00/../secret.css", "/css/style.css%00.png",
                      "//secret.css", "/%2fetc%2fpasswd.css", "/C:%5csecret.css", "http://x/../secret.css",
                      "../secret.css", "*", "/out.css", "/absolute.css", "/up/secret.css", "/up%2fsecret.css",
                      "/" + std::string(20000, 'a') + ".css", "/titek.php?" + std::string(20000, 'q'),
                      "/" + std::string(3000, '.') + "/secret.css"),
    [](const auto& info) { return "target" + std::to_string(info.index); });

TEST_F(WebServerTest, HugeHeadersAndBodiesAreRefusedOrDropped) {
    const std::string huge_header =
        "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(100'000, 'h') + "\r\nConnection: close\r\n\r\n";
    // Accepts a refusal as well as a connection dropped without an answer.
    EXPECT_THAT(Raw_Exchange(port, huge_header), Not(StartsWith("HTTP/1.1 200")));
    // The page does not read bodies: a big one is answered or dropped, never taken in whole.
    const std::string big_body =
        "POST /css/style.css HTTP/1.1\r\nHost: x\r\nContent-Length: 5000000\r\nConnection: close\r\n\r\n" +
        std::string(100'000, 'b');
    EXPECT_THAT(Raw_Exchange(port, big_body), Not(HasSubstr(testsupport::kSecret)));
    // The request before promised 5,000,000 bytes and sent 100,000; the server has to go on
    // serving others after it.
    EXPECT_EQ(Client().Get("/css/style.css")->status, 200);
}

TEST_F(WebServerTest, HalfOpenClientsAreDroppedWhileOthersAreServed) {
    // Holds the sockets open until the test ends, so the server has to be the side that closes
    // them.
    std::vector<platform::UniqueFd> idle;
    // Even connections send a request cut off inside its second header line, odd ones send nothing
    // at all.
    for (int i = 0; i < 20; ++i) {
        idle.push_back(testsupport::Connect(port));
        if (i % 2 == 0)
            ::send(idle.back().Get(), "GET / HTTP/1.1\r\nHo", 18, MSG_NOSIGNAL);
    }
    EXPECT_EQ(Client().Get("/")->status, 200);
    // Reading ends when the server gives up on the connection after its read timeout. Half a
    // request must not have been answered as a whole one.
    for (const platform::UniqueFd& sock : idle)
        EXPECT_THAT(testsupport::Read_Until_Closed(sock.Get()), Not(HasSubstr("200 OK")));
}

TEST_F(WebServerTest, SamePortAgainKeepsServingAndAnotherPortMovesTheServer) {
    // A second start on the port the server already holds succeeds; it must not fail because its
    // own socket has the port.
    EXPECT_EQ(server.Start(port, site), std::nullopt);
    EXPECT_EQ(Client().Get("/")->status, 200);
    const int32_t other = Free_Port();
    ASSERT_EQ(server.Start(other, site), std::nullopt);
    EXPECT_EQ(server.Port(), other);
    // The move has closed the old port, so a connection to it is refused.
    EXPECT_FALSE(testsupport::Connect(port).Valid());
    httplib::Client moved("127.0.0.1", other);
    EXPECT_EQ(moved.Get("/")->status, 200);
    server.Stop();
    EXPECT_FALSE(server.Active());
    EXPECT_FALSE(testsupport::Connect(other).Valid());
}

struct PortCase {
    int32_t port;
    const char* reason;
};

void PrintTo(const PortCase& c, std::ostream* out) {
    *out << c.port;
}

class BadPortTest : public ::testing::TestWithParam<PortCase> {};

TEST_P(BadPortTest, LeavesTheServerInactiveAndSaysWhy) {
    testsupport::PageFixture pages;
    WebServer server;
    const std::optional<std::string> reason =
        server.Start(GetParam().port, WebSite{"/nonexistent", pages.source});
    ASSERT_TRUE(reason);
    EXPECT_THAT(*reason, HasSubstr(GetParam().reason));
    EXPECT_FALSE(server.Active());
}

// 0 and 65536 are the nearest values outside the range. 0 needs its own refusal, because bind
// would take it as a request for any free port.
INSTANTIATE_TEST_SUITE_P(Ports, BadPortTest,
                         ::testing::Values(PortCase{0, "outside 1..65535"}, PortCase{-1, "outside 1..65535"},
                                           PortCase{65536, "outside 1..65535"},
                                           PortCase{100000, "outside 1..65535"}));

TEST(WebServerPortTest, PortInUseLeavesTheServerInactiveAndSaysWhy) {
    const int32_t port = Free_Port();
    const platform::UniqueFd taken(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address = testsupport::Loopback(port);
    // The wildcard address takes the port on each local address, so the server meets the conflict
    // whichever of them it binds.
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(::bind(taken.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(taken.Get(), 1), 0);
    testsupport::PageFixture pages;
    WebServer server;
    const std::optional<std::string> reason = server.Start(port, WebSite{"/nonexistent", pages.source});
    ASSERT_TRUE(reason);
    // The system's own text for the error has to reach the caller, together with the port number.
    EXPECT_THAT(*reason, HasSubstr("Address already in use"));
    EXPECT_THAT(*reason, HasSubstr(std::to_string(port)));
    EXPECT_FALSE(server.Active());
}

}  // namespace
}  // namespace trelmo
