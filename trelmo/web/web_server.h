#pragma once
// The HTTP server of the web interface (libmicrohttpd): a few event-driven threads answer every
// connection through Handle_Request, so slow or idle clients hold no thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "trelmo/web/request_handler.h"

namespace trelmo {

// The connection cap stays far below the usual limit of 1024 descriptors, which exchange logs,
// hand-off files and OPC clients share; one address cannot take more than its own share, so
// slow or idle clients from one place leave room for the rest. Each connection has a fixed
// memory budget for its request head.
struct WebServerLimits {
    unsigned connections = 256;
    unsigned connections_per_address = 32;
    unsigned threads = 4;
    // The headers of every request must be in this long after the connection opened or after the
    // previous answer, however steadily they trickle in.
    std::chrono::seconds header_time{10};
    // A connection on which nothing moves this long is closed.
    std::chrono::seconds idle_time{10};
};

class WebServer {
  public:
    explicit WebServer(WebServerLimits limits = {});
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Serves `site` on `port` (1..65535) of `address` (an IPv4 or IPv6 address; empty: every IPv4
    // address). Empty when the server listens; otherwise why it does not. Already serving there:
    // nothing changes. Serving elsewhere: the server moves once the new place is bound and stays
    // where it was when that fails. The site's source must outlive the serving.
    std::optional<std::string> Start(int32_t port, const WebSite& site, const std::string& address = "");
    // Stops listening and closes every connection.
    void Stop();

    bool Active() const { return serving_ != nullptr; }
    int32_t Port() const { return port_; }

    class Serving;

  private:
    WebServerLimits limits_;
    std::unique_ptr<Serving> serving_;
    int32_t port_ = 0;
    std::string address_;
};

}  // namespace trelmo
