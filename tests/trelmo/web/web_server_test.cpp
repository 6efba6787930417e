/*
 * Runs a real server on a free loopback port and talks to it over TCP, checking what reaches the
 * client: status, headers, body and the end of the connection. Well-formed requests go through an
 * HTTP client, while malformed, oversized or pipelined ones are written as raw bytes so that
 * nothing tidies them on the way. Expected bodies mostly come from calling the request handler
 * directly on the same site, which leaves the HTTP layer as the thing under test. The last suites
 * start servers of their own on ports that cannot be used.
 */
#include "trelmo/web/web_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>

#include "tests/trelmo/web/http_client.h"
#include "tests/trelmo/web/loopback.h"
#include "tests/trelmo/web/page_fixture.h"
#include "tests/trelmo/web/web_folder_fixture.h"

namespace trelmo {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using testsupport::Free_Port;
using testsupport::HttpAnswer;
using testsupport::HttpClient;
using testsupport::Raw_Exchange;

// `server` is declared after `site` and the fixtures behind it, so it is destroyed before them.
class WebServerTest : public ::testing::Test {
  protected:
    // The start is here and not in a constructor because ASSERT needs a function returning void;
    // if it fails, GoogleTest skips the test body.
    void SetUp() override {
        port = Free_Port();
        ASSERT_EQ(server.Start(port, site), std::nullopt);
    }
    // Every call makes a new client, so tests about one lasting connection keep the client in a
    // variable.
    HttpClient Client() const { return HttpClient(port); }
    // Asks the handler with an empty query, bypassing HTTP, for the body the server should send.
    std::string Expected_Page(const std::string& document) const {
        return Handle_Request(document, "", site).Content();
    }

    testsupport::PageFixture pages;
    testsupport::WebFolderFixture folder;
    WebSite site{folder.Web(), pages.source};
    // Limits of one second let the tests about dropped clients finish quickly. They hold for every
    // test on this fixture, so a pause of more than a second in the middle of a request or between
    // two requests can end the connection.
    WebServer server{
        WebServerLimits{.header_time = std::chrono::seconds(1), .idle_time = std::chrono::seconds(1)}};
    int32_t port = 0;
};

TEST_F(WebServerTest, GeneratedPageIsWindows1251HtmlWithoutCaching) {
    const std::optional<HttpAnswer> result = Client().Get("/titek.php");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    // The whole header value is compared, so the charset is part of what is promised for a
    // generated page.
    EXPECT_EQ(result->Header("Content-Type"), "text/html; charset=windows-1251");
    EXPECT_EQ(result->Header("Cache-Control"), "no-cache");
    EXPECT_EQ(result->body, Expected_Page("/titek.php"));
}

// A single client is used throughout, so each answer must end exactly where its headers say; stray
// bytes after a HEAD or a 405 would spoil the next answer.
TEST_F(WebServerTest, GetAndHeadAreAnsweredEveryOtherMethodIs405) {
    HttpClient client = Client();
    const std::optional<HttpAnswer> head = client.Get("/", "HEAD");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    // HEAD has to announce the length of the page that GET would send, though no body follows.
    EXPECT_EQ(head->Header("Content-Length"), std::to_string(Expected_Page("/").size()));
    // BREW stands for a method the server does not know; it gets the same 405 as the known ones
    // and not a dropped connection.
    for (const char* method : {"POST", "PUT", "DELETE", "TRACE", "OPTIONS", "PATCH", "CONNECT", "BREW"}) {
        const std::optional<HttpAnswer> answer = client.Get("/", method);
        ASSERT_TRUE(answer) << method;
        EXPECT_EQ(answer->status, 405) << method;
        EXPECT_EQ(answer->Header("Allow"), "GET, HEAD") << method;
        EXPECT_EQ(answer->body, "") << method;
    }
    // The connection is still good for a page.
    EXPECT_EQ(client.Get("/")->body, Expected_Page("/"));
}

// The body of a request is never read: 413, and the connection ends before what the body holds
// could be taken for a request of its own.
TEST_F(WebServerTest, RequestWithABodyIs413AndItsBodyIsNeverARequest) {
    // A complete request in its own right: if the server took the body for the next request, the
    // style sheet with "color: red" would come back.
    const std::string inner = "GET /css/style.css HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::string length = std::to_string(inner.size());
    std::ostringstream chunk_size;
    // Chunk sizes are written in hexadecimal: the inner request has 40 bytes, so the size line
    // reads "28".
    chunk_size << std::hex << inner.size();
    for (const std::string& head :
         {"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: " + length + "\r\n\r\n",
          "GET / HTTP/1.1\r\nHost: x\r\nContent-Length: " + length + "\r\n\r\n",
          "GET / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk_size.str() + "\r\n"}) {
        // The tail ends the chunk and then the chunked body. For the two heads with a
        // Content-Length it is merely extra bytes after the 40 announced.
        const std::string answer = Raw_Exchange(port, head + inner + "\r\n0\r\n\r\n");
        EXPECT_THAT(answer, StartsWith("HTTP/1.1 413")) << head;
        EXPECT_THAT(answer, HasSubstr("\r\nConnection: close\r\n")) << head;
        EXPECT_THAT(answer, Not(HasSubstr("color: red"))) << head;
        // Skipping the first character hides the answer's own status line, so any match would be a
        // second answer.
        EXPECT_THAT(answer.substr(1), Not(HasSubstr("HTTP/1.1 "))) << head;
    }
}

// A body far larger than the server would ever hold: refused at once, the sender cut off.
TEST_F(WebServerTest, HugeBodyIsRefusedWithoutBeingRead) {
    // A bare socket lets the head go out first and the body follow piece by piece.
    const platform::UniqueFd sock = testsupport::Connect(port);
    const timeval patience{5, 0};  // a server that neither reads nor closes ends the sending here
    ::setsockopt(sock.Get(), SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
    ASSERT_TRUE(
        testsupport::Send_All(sock.Get(), "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 104857600\r\n\r\n"));
    // 100 pieces of 1 MiB make up exactly the 104857600 bytes announced.
    const std::string chunk(1 << 20, 'b');
    int sent = 0;
    // The first pieces may succeed even if the server reads nothing, because the socket buffers
    // take them in. What counts is that sending fails before all 100 are through.
    while (sent < 100 && testsupport::Send_All(sock.Get(), chunk))
        ++sent;
    EXPECT_LT(sent, 100);
    // The refusal must have ended that one connection and not the server.
    EXPECT_EQ(Client().Get("/css/style.css")->status, 200);
}

// All four requests go out together, and only the last asks to close, which lets the exchange end
// without waiting for the idle limit.
TEST_F(WebServerTest, PipelinedRequestsAreAnsweredInOrder) {
    const std::string answer =
        Raw_Exchange(port,
                     "GET /css/style.css HTTP/1.1\r\nHost: x\r\n\r\n"
                     "GET /missing.css HTTP/1.1\r\nHost: x\r\n\r\n"
                     "HEAD /titek.php HTTP/1.1\r\nHost: x\r\n\r\n"
                     "GET /index-7.html HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    const std::size_t css = answer.find("HTTP/1.1 200");
    // Each search begins where the previous answer was found, so the statuses must appear in the
    // order of the requests: 200, 404, 200, 200.
    const std::size_t missing = answer.find("HTTP/1.1 404", css);
    const std::size_t head = answer.find("HTTP/1.1 200", missing);
    // The + 1 steps past the HEAD answer just found, which has the same status line.
    const std::size_t index = answer.find("HTTP/1.1 200", head + 1);
    EXPECT_EQ(css, 0u);
    ASSERT_NE(index, std::string::npos) << answer;
    EXPECT_THAT(answer.substr(css, missing - css), HasSubstr("body { color: red; }"));
    // The HEAD answer is the stretch up to the next status line, and it must hold headers alone.
    EXPECT_THAT(answer.substr(head, index - head), Not(HasSubstr("<html")));
    EXPECT_THAT(answer.substr(index), HasSubstr(Handle_Request("/index-7.html", "", site).Content()));
}

TEST_F(WebServerTest, QueryReachesThePageUndecoded) {
    HttpClient client = Client();
    EXPECT_THAT(client.Get("/titek.php?p_ti=M2")->body, HasSubstr("<OPTION selected value = M2>"));
    // "%4D2" would decode to "M2" and select that entry as above; since the query is passed on as
    // sent, nothing is selected.
    EXPECT_THAT(client.Get("/titek.php?p_ti=%4D2")->body, Not(HasSubstr("<OPTION selected")));
}

TEST_F(WebServerTest, StaticFilesKeepTheirTypeAndNoCacheControl) {
    const std::optional<HttpAnswer> css = Client().Get("/css/style.css");
    ASSERT_TRUE(css);
    EXPECT_EQ(css->status, 200);
    // An exact match: unlike the generated pages, a file's type carries no charset.
    EXPECT_EQ(css->Header("Content-Type"), "text/css");
    EXPECT_FALSE(css->Has("Cache-Control"));
    EXPECT_EQ(css->body, "body { color: red; }\r\nh1 {}\r\n");
    EXPECT_EQ(Client().Get("/index-7.html")->Header("Cache-Control"), "no-cache");
}

TEST_F(WebServerTest, PicturesAreStreamedByteForByte) {
    std::string picture;
    // 7 and 256 share no factor, so every run of 256 bytes holds each value once, NUL, CR and LF
    // among them. Any conversion of text or line ends, or a stop at a NUL, would show.
    for (int i = 0; i < 300'000; ++i)
        picture += static_cast<char>(i * 7 % 256);
    folder.dir.Write("web/img/big.jpg", picture);
    const std::optional<HttpAnswer> result = Client().Get("/img/big.jpg");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->Header("Content-Type"), "image/jpeg");
    // EXPECT_TRUE and not EXPECT_EQ, because a mismatch would otherwise print 300,000 bytes twice.
    EXPECT_TRUE(result->body == picture);
}

TEST_F(WebServerTest, MissingFilesAre404WithAnEmptyBody) {
    // readme.txt, alarm.php and cnf.ini do exist on disk, so a 404 shows that they are refused and
    // not just absent. "/TITEK.PHP" shows that page names are matched by case.
    for (const char* path : {"/missing.css", "/readme.txt", "/alarm.php", "/TITEK.PHP", "/../cnf.ini"}) {
        const std::optional<HttpAnswer> result = Client().Get(path);
        ASSERT_TRUE(result) << path;
        EXPECT_EQ(result->status, 404) << path;
        EXPECT_EQ(result->body, "") << path;
    }
}

class RawTargetTest : public WebServerTest, public ::testing::WithParamInterface<std::string> {};

// Whatever the request line says, nothing from outside the web folder comes back; the answer is a
// refusal or a closed connection.
TEST_P(RawTargetTest, NeverAnswersWithAFileFromOutside) {
    // The target is put into the request line untouched; an HTTP client might resolve ".." or
    // escape characters before sending.
    const std::string answer =
        Raw_Exchange(port, "GET " + GetParam() + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    // Both files beside the web folder contain this text, so one check covers every way of
    // reaching either of them.
    EXPECT_THAT(answer, Not(HasSubstr(testsupport::kSecret)));
    // An empty answer means that the connection was closed without a reply, which is allowed; any
    // reply must be a 4xx.
    if (!answer.empty()) {
        EXPECT_THAT(answer, StartsWith("HTTP/1.1 4"));
    }
}

// The escapes come in plain, mixed and double form: "/%252e%252e/" decodes once to the literal
// name "%2e%2e", and "%5c" to a backslash. The links in the web folder are covered as well, as are
// targets of 20,000 characters. Names use the index because the targets hold characters not
// allowed in test names.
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

struct HeadCase {
    // Becomes part of the test's name, so it must be unique and consist of letters, digits and
    // underscores.
    const char* name;
    std::string head;  // ends before the blank line
    int status;
};

// Prints the name and not the head, which can be more than a megabyte long.
void PrintTo(const HeadCase& c, std::ostream* out) {
    *out << c.name;
}

// Builds numbered headers, each on a line of its own: Headers(2) gives "X-0: v\r\nX-1: v\r\n". The
// names differ, so none can be merged as a repeat.
std::string Headers(int count, std::size_t value_size = 1) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "X-" + std::to_string(i) + ": " + std::string(value_size, 'v') + "\r\n";
    return text;
}

class RequestHeadTest : public WebServerTest, public ::testing::WithParamInterface<HeadCase> {};

// Lines up to 8 KB and up to 100 headers pass; anything larger is refused and the connection ends.
TEST_P(RequestHeadTest, OverlongHeadsAreRefusedAndClosed) {
    // The blank line added here completes the head, so a refusal is due to its size and not to a
    // missing end.
    const std::string answer = Raw_Exchange(port, GetParam().head + "\r\n");
    // On failure only the first 200 characters are shown, as the answer may be a whole page.
    EXPECT_THAT(answer, StartsWith("HTTP/1.1 " + std::to_string(GetParam().status))) << answer.substr(0, 200);
    if (GetParam().status != 200) {
        EXPECT_THAT(answer, HasSubstr("\r\nConnection: close\r\n"));
        // Searching from position 1 skips the first status line: the rest of an overlong head must
        // not be read as another request.
        EXPECT_EQ(answer.find("HTTP/1.1 ", 1), std::string::npos);
    }
    // A new connection afterwards shows that the refusal did not harm the server.
    EXPECT_EQ(Client().Get("/css/style.css")->status, 200);
}

// Counts as two headers, which is why 98 generated ones make exactly 100 and 99 make 101.
const std::string kClose = "Host: x\r\nConnection: close\r\n";

// A target that is too long gives 414, and headers that are too long or too many give 431. The
// last case stays within both the line and the count limits, with 92 headers of at most 408 bytes,
// but its generated lines add up to 36,710 bytes, so the head as a whole is limited too.
INSTANTIATE_TEST_SUITE_P(
    Heads, RequestHeadTest,
    ::testing::Values(
        HeadCase{"target_7k", "GET /titek.php?" + std::string(7000, 'q') + " HTTP/1.1\r\n" + kClose, 200},
        HeadCase{"target_9k", "GET /titek.php?" + std::string(9000, 'q') + " HTTP/1.1\r\n" + kClose, 414},
        HeadCase{"target_1m", "GET /" + std::string(1 << 20, 'a') + " HTTP/1.1\r\n" + kClose, 414},
        HeadCase{"header_7k", "GET / HTTP/1.1\r\n" + kClose + "X-Big: " + std::string(7000, 'h') + "\r\n",
                 200},
        HeadCase{"header_9k", "GET / HTTP/1.1\r\n" + kClose + "X-Big: " + std::string(9000, 'h') + "\r\n",
                 431},
        HeadCase{"header_1m", "GET / HTTP/1.1\r\n" + kClose + "X-Big: " + std::string(1 << 20, 'h') + "\r\n",
                 431},
        HeadCase{"headers_100", "GET / HTTP/1.1\r\n" + kClose + Headers(98), 200},
        HeadCase{"headers_101", "GET / HTTP/1.1\r\n" + kClose + Headers(99), 431},
        HeadCase{"headers_300000", "GET / HTTP/1.1\r\n" + kClose + Headers(300'000), 431},
        HeadCase{"headers_many_small_lines", "GET / HTTP/1.1\r\n" + kClose + Headers(90, 400), 431}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebServerTest, HalfOpenClientsAreDroppedWhileOthersAreServed) {
    std::vector<platform::UniqueFd> idle;
    for (int i = 0; i < 20; ++i) {
        // Every second client sends 18 bytes, the request line and the first two letters of a
        // header; the others send nothing. MSG_NOSIGNAL keeps a connection already closed by the
        // server from ending the test process with SIGPIPE.
        idle.push_back(testsupport::Connect(port));
        if (i % 2 == 0)
            ::send(idle.back().Get(), "GET / HTTP/1.1\r\nHo", 18, MSG_NOSIGNAL);
    }
    EXPECT_EQ(Client().Get("/")->status, 200);
    // A client that trickles its headers is dropped all the same once their time is up.
    const platform::UniqueFd trickling = testsupport::Connect(port);
    ASSERT_TRUE(testsupport::Send_All(trickling.Get(), "GET / HTTP/1.1\r\n"));
    // Each byte arrives well within a second of the last, so a limit on silence alone would never
    // end this client; the limit of one second must run over the headers as a whole.
    bool open = true;
    for (int i = 0; open && i < 40; ++i)  // a byte every 200 ms, for 8 s at most
        open = testsupport::Send_All(trickling.Get(), "X") &&
               !testsupport::Closed_Within(trickling.Get(), std::chrono::milliseconds(200));
    EXPECT_FALSE(open);
    // These were left open during the trickling, longer than their own limit, and none may have
    // received a page for an unfinished request.
    for (const platform::UniqueFd& sock : idle)
        EXPECT_THAT(testsupport::Read_Until_Closed(sock.Get()), Not(HasSubstr("200 OK")));
}

TEST_F(WebServerTest, SamePortAgainKeepsServingAndAnotherPortMovesTheServer) {
    // Starting again with the same port and site must succeed, although the port is in use by this
    // very server.
    EXPECT_EQ(server.Start(port, site), std::nullopt);
    EXPECT_EQ(Client().Get("/")->status, 200);
    const int32_t other = Free_Port();
    ASSERT_EQ(server.Start(other, site), std::nullopt);
    EXPECT_EQ(server.Port(), other);
    // Connect gives back an invalid descriptor when nobody listens, so the old port must have been
    // released by the move.
    EXPECT_FALSE(testsupport::Connect(port).Valid());
    EXPECT_EQ(HttpClient(other).Get("/")->status, 200);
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

// Does not build on WebServerTest, whose SetUp would start a server on a good port first.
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

// 0 and 65536 are the values just outside the range. Cut down to 16 bits, 65536 would become 0, -1
// would become 65535 and 100000 would become 34464, so the check has to be made on the full
// number.
INSTANTIATE_TEST_SUITE_P(Ports, BadPortTest,
                         ::testing::Values(PortCase{0, "outside 1..65535"}, PortCase{-1, "outside 1..65535"},
                                           PortCase{65536, "outside 1..65535"},
                                           PortCase{100000, "outside 1..65535"}));

TEST(WebServerPortTest, PortInUseLeavesTheServerInactiveAndSaysWhy) {
    const int32_t port = Free_Port();
    // Holds the port until the end of the test, so the server's attempt meets a socket that is
    // really listening.
    const platform::UniqueFd taken(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address = testsupport::Loopback(port);
    // Takes the port on every local address, so the conflict does not depend on which one the
    // server binds.
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(::bind(taken.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(taken.Get(), 1), 0);
    testsupport::PageFixture pages;
    WebServer server;
    const std::optional<std::string> reason = server.Start(port, WebSite{"/nonexistent", pages.source});
    ASSERT_TRUE(reason);
    EXPECT_THAT(*reason, HasSubstr("Address already in use"));
    // The system's text does not say which port was meant, so the reason has to add the number.
    EXPECT_THAT(*reason, HasSubstr(std::to_string(port)));
    EXPECT_FALSE(server.Active());
}

}  // namespace
}  // namespace trelmo
