#pragma once
// The HTTP server of the web interface, on one port of every local IPv4 address. It answers every
// request through Handle_Request on its own worker threads.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "trelmo/web/request_handler.h"

namespace httplib {
class Server;
}

namespace trelmo {

// Each connection holds a worker while it lives, so there are enough workers that idle keep-alive
// clients cannot take them all, and a kept-alive connection is closed after a number of requests or
// an idle time. A client that sends its request or takes the answer this slowly is dropped.
struct WebServerLimits {
    std::size_t workers = 128;
    std::size_t keep_alive_requests = 50;
    std::chrono::seconds keep_alive_idle{2};
    std::chrono::seconds read_timeout{5};
    std::chrono::seconds write_timeout{10};
};

class WebServer {
  public:
    explicit WebServer(WebServerLimits limits = {});
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Serves `site` on `port` (1..65535). Empty when the server listens; otherwise why it does not.
    // Already serving on that port: nothing changes. Serving on another port: the server moves once
    // the new port is bound and stays where it was when that fails. The site's source must outlive
    // the serving.
    std::optional<std::string> Start(int32_t port, const WebSite& site);
    // Stops listening and waits for the connections being served (at most the time-outs above).
    void Stop();

    bool Active() const { return server_ != nullptr; }
    int32_t Port() const { return port_; }

  private:
    WebServerLimits limits_;
    std::unique_ptr<httplib::Server> server_;
    std::thread listener_;
    int32_t port_ = 0;
};

}  // namespace trelmo
