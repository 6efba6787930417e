#include "trelmo/web/web_server.h"

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/fdwait/unique_fd.h"

namespace trelmo {
namespace {

constexpr char kAllAddresses[] = "0.0.0.0";
constexpr int kBacklog = SOMAXCONN;
constexpr std::size_t kMaxBody = 64 * 1024;
constexpr std::size_t kPictureChunk = 64 * 1024;

// The raw query of the request target, undecoded.
std::string_view Raw_Query(const std::string& target) {
    const std::size_t mark = target.find('?');
    return mark == std::string::npos ? std::string_view{} : std::string_view(target).substr(mark + 1);
}

// One chunk of a picture; a file that shrank or failed ends the connection rather than sending short.
bool Send_Chunk(const platform::UniqueFd& file, std::size_t offset, std::size_t length,
                httplib::DataSink& sink) {
    char buffer[kPictureChunk];
    const ssize_t n =
        ::pread(file.Get(), buffer, std::min(length, sizeof buffer), static_cast<off_t>(offset));
    return n > 0 && sink.write(buffer, static_cast<std::size_t>(n));
}

void Send_Picture(httplib::Response& res, std::shared_ptr<const platform::UniqueFd> file,
                  const std::string& type) {
    struct stat status {};
    if (::fstat(file->Get(), &status) != 0 || status.st_size == 0) {
        res.set_content("", type.c_str());
        return;
    }
    res.set_content_provider(static_cast<std::size_t>(status.st_size), type.c_str(),
                             [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 return Send_Chunk(*file, offset, length, sink);
                             });
}

// A body is never read, so what follows it on the connection is no request: ask the client to
// close rather than send another one there.
bool Has_Body(const httplib::Request& req) {
    return req.has_header("Transfer-Encoding") ||
           (req.has_header("Content-Length") && req.get_header_value("Content-Length") != "0");
}

void Answer(const WebSite& site, const httplib::Request& req, httplib::Response& res) {
    if (Has_Body(req))
        res.set_header("Connection", "close");
    WebAnswer answer = Handle_Request(req.path, Raw_Query(req.target), site);
    res.status = answer.content.empty() ? 404 : 200;
    if (!answer.cache_control.empty())
        res.set_header("Cache-Control", answer.cache_control);
    if (answer.content.empty()) {
        if (!answer.content_type.empty())
            res.set_header("Content-Type", answer.content_type);
        return;
    }
    if (answer.picture) {
        Send_Picture(res, std::move(answer.picture), answer.content_type);
        return;
    }
    const std::string type = answer.content_type == kTypeHtml ? answer.content_type + "; charset=windows-1251"
                                                              : answer.content_type;
    res.set_content(std::move(answer.content), type.c_str());
}

// The library listens with a backlog of 5: a burst of clients would overflow it and wait for the
// kernel's retransmissions. Listening again on the bound socket widens it.
class WideBacklogServer final : public httplib::Server {
  public:
    bool Bind(const std::string& host, int32_t port) {
        if (!bind_to_port(host, port))
            return false;
        if (::listen(svr_sock_, kBacklog) == 0)
            return true;
        ::close(svr_sock_.exchange(INVALID_SOCKET));
        return false;
    }
};

// Plain SO_REUSEADDR: the library's default SO_REUSEPORT would let a second server share a port
// that is in use instead of failing.
void Reuse_Address(socket_t sock) {
    const int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

// Why the port cannot be bound, asked again of the system since the library does not say.
std::string Bind_Problem(int32_t port) {
    const platform::UniqueFd probe(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    Reuse_Address(probe.Get());
    const bool bound = probe.Valid() &&
                       ::bind(probe.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    const std::string reason = bound ? "the server could not listen" : std::strerror(errno);
    return "web server: port " + std::to_string(port) + ": " + reason;
}

}  // namespace

WebServer::WebServer(WebServerLimits limits) : limits_(limits) {}

WebServer::~WebServer() {
    Stop();
}

std::optional<std::string> WebServer::Start(int32_t port, const WebSite& site) {
    if (port < 1 || port > 65535)
        return "web server: port " + std::to_string(port) + " is outside 1..65535";
    if (Active() && port == port_)
        return std::nullopt;

    auto server = std::make_unique<WideBacklogServer>();
    server->new_task_queue = [workers = limits_.workers] { return new httplib::ThreadPool(workers); };
    server->set_keep_alive_max_count(limits_.keep_alive_requests);
    server->set_keep_alive_timeout(limits_.keep_alive_idle.count());
    server->set_read_timeout(limits_.read_timeout);
    server->set_write_timeout(limits_.write_timeout);
    server->set_payload_max_length(kMaxBody);
    server->set_socket_options(Reuse_Address);
    // Every method is answered alike, before the library's own routing looks at it.
    server->set_pre_routing_handler([site](const httplib::Request& req, httplib::Response& res) {
        Answer(site, req, res);
        return httplib::Server::HandlerResponse::Handled;
    });
    if (!server->Bind(kAllAddresses, port))
        return Bind_Problem(port);

    Stop();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    listener_ = std::thread([raw = server.get(), ended] {
        raw->listen_after_bind();
        *ended = true;
    });
    // Stop() only reaches a server that has begun listening.
    while (!server->is_running() && !*ended)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (*ended) {
        listener_.join();
        return "web server: port " + std::to_string(port) + ": the server could not listen";
    }
    server_ = std::move(server);
    port_ = port;
    return std::nullopt;
}

void WebServer::Stop() {
    if (!server_)
        return;
    server_->stop();
    listener_.join();
    server_.reset();
    port_ = 0;
}

}  // namespace trelmo
