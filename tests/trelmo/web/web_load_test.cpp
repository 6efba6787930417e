// Several hundred clients at once over loopback for a few seconds, from 30 addresses so that no
// address passes its share: every request answered in full, the server still standing. Clients past
// the server's connection cap wait in the backlog until others leave.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/trelmo/web/http_client.h"
#include "tests/trelmo/web/loopback.h"
#include "tests/trelmo/web/page_fixture.h"
#include "tests/trelmo/web/web_folder_fixture.h"
#include "trelmo/web/web_server.h"

namespace trelmo {
namespace {

constexpr int kClients = 300;
constexpr int kAddresses = 30;
constexpr std::chrono::seconds kRun{3};

TEST(WebLoadTest, ServesEveryRequestOfManyConcurrentClients) {
    testsupport::PageFixture pages;
    testsupport::WebFolderFixture folder;
    const WebSite site{folder.Web(), pages.source};
    WebServer server;
    const int32_t port = testsupport::Free_Port();
    ASSERT_EQ(server.Start(port, site), std::nullopt);
    const std::string page = Handle_Request("/", "", site).Content();
    const std::string css = Handle_Request("/css/style.css", "", site).Content();

    std::atomic<int> served{0};
    std::atomic<int> failed{0};
    const auto end = std::chrono::steady_clock::now() + kRun;
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back([&, i] {
            const std::string source = "127.0.0." + std::to_string(1 + i % kAddresses);
            testsupport::HttpClient client(port, source.c_str(), std::chrono::seconds(30));
            const bool static_file = i % 4 == 0;
            do {
                const std::optional<testsupport::HttpAnswer> result =
                    client.Get(static_file ? "/css/style.css" : "/");
                if (result && result->status == 200 && result->body == (static_file ? css : page))
                    ++served;
                else if (failed++ < 5)
                    ADD_FAILURE() << (result ? "status " + std::to_string(result->status) : "no answer");
            } while (std::chrono::steady_clock::now() < end);
        });
    }
    for (std::thread& client : clients)
        client.join();
    EXPECT_EQ(failed, 0);
    EXPECT_GE(served, kClients);
    RecordProperty("served", served);
    EXPECT_EQ(testsupport::HttpClient(port).Get("/")->status, 200);
}

}  // namespace
}  // namespace trelmo
