#include "trelmo/web/web_server.h"

#include <microhttpd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/fdwait/unique_fd.h"
#include "platform/files/open_file.h"
#include "platform/tcp/tcp_listener.h"
#include "trelmo/web/header_deadlines.h"
#include "trelmo/web/request_target.h"

namespace trelmo {
namespace {

using Clock = std::chrono::steady_clock;

// Longer lines are refused; browsers send a few hundred bytes.
constexpr std::size_t kMaxLine = 8 * 1024;
constexpr std::size_t kMaxHeaders = 100;
// The request head of a connection lives in this budget; a head that outgrows it is refused by the
// library with 414 or 431 before anything else is read.
constexpr std::size_t kConnectionMemory = 32 * 1024;

// One connection: its socket, for the header deadline, and the target of its current request as
// the client sent it (the library decodes its own copy in place).
struct ConnectionState {
    int fd = -1;
    std::string target;
    // The library lets a request keep its connection only when the answer comes at the second
    // call; an answer at the first one ends the connection, which is what a refusal wants.
    enum class Step { Headers, Answer, Answered } step = Step::Headers;
};

struct HeaderCount {
    std::size_t headers = 0;
    std::size_t longest = 0;
};

MHD_Result Count_Header(void* cls, MHD_ValueKind, const char* key, const char* value) {
    auto& count = *static_cast<HeaderCount*>(cls);
    ++count.headers;
    count.longest = std::max(count.longest, std::strlen(key) + 2 + (value ? std::strlen(value) : 0));
    return MHD_YES;
}

bool Has_Body(MHD_Connection* connection) {
    const char* length =
        MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    return MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING) !=
               nullptr ||
           (length != nullptr && std::strcmp(length, "0") != 0);
}

MHD_Response* Text_Response(const std::string& text) {
    return MHD_create_response_from_buffer(text.size(), const_cast<char*>(text.data()),
                                           MHD_RESPMEM_MUST_COPY);
}

// The library sends the body from where it lies and lets go of it when the answer is done.
MHD_Response* Body_Response(std::shared_ptr<const std::string> body) {
    if (!body)
        return Text_Response("");
    auto* held = new std::shared_ptr<const std::string>(std::move(body));
    MHD_Response* response = MHD_create_response_from_buffer_with_free_callback_cls(
        (*held)->size(), const_cast<char*>((*held)->data()),
        [](void* cls) { delete static_cast<std::shared_ptr<const std::string>*>(cls); }, held);
    if (response == nullptr)
        delete held;
    return response;
}

MHD_Response* Picture_Response(const platform::UniqueFd& file) {
    const std::optional<uint64_t> size = platform::File_Size(file);
    if (!size || *size == 0)
        return Text_Response("");
    // The library closes its own copy when the answer is sent.
    platform::UniqueFd copy = platform::Duplicate(file);
    if (!copy.Valid())
        return nullptr;
    return MHD_create_response_from_fd64(*size, copy.Release());
}

MHD_Result Send(MHD_Connection* connection, unsigned status, MHD_Response* response) {
    if (response == nullptr)
        return MHD_NO;
    const MHD_Result queued = MHD_queue_response(connection, status, response);
    MHD_destroy_response(response);
    return queued;
}

// A refusal that also ends the connection: what follows on it is no request to trust.
MHD_Result Refuse(MHD_Connection* connection, unsigned status) {
    MHD_Response* response = Text_Response("");
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    return Send(connection, status, response);
}

MHD_Result Answer(const WebSite& site, const std::string& raw_target, MHD_Connection* connection) {
    const RequestTarget target = Split_Target(raw_target);
    WebAnswer answer = Handle_Request(target.document, target.query, site);
    const bool empty = answer.Content().empty();
    MHD_Response* response =
        answer.picture && !empty ? Picture_Response(*answer.picture) : Body_Response(std::move(answer.body));
    if (response == nullptr)
        return MHD_NO;
    if (!answer.cache_control.empty())
        MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, answer.cache_control.c_str());
    if (!answer.content_type.empty()) {
        const std::string type = answer.content_type == kTypeHtml && !empty
                                     ? answer.content_type + "; charset=windows-1251"
                                     : answer.content_type;
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type.c_str());
    }
    return Send(connection, empty ? MHD_HTTP_NOT_FOUND : MHD_HTTP_OK, response);
}

std::string Place(const std::string& address, int32_t port) {
    return "web server: " + (address.empty() ? std::string() : "address " + address + " ") + "port " +
           std::to_string(port);
}

}  // namespace

// A running daemon with the state its callbacks share.
class WebServer::Serving {
  public:
    Serving(const WebSite& site, const WebServerLimits& limits) : site_(site), limits_(limits) {}

    // The watchdog ends first, so it never acts on a socket while the daemon closes them all.
    ~Serving() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        if (watchdog_.joinable())
            watchdog_.join();
        if (daemon_ != nullptr)
            MHD_stop_daemon(daemon_);
    }

    // Takes over `listener`, which the daemon closes when it stops.
    bool Run(platform::UniqueFd listener, bool ipv6) {
        const unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | (ipv6 ? MHD_USE_IPv6 : 0);
        daemon_ = MHD_start_daemon(
            flags, 0, nullptr, nullptr, &Serving::On_Request, this, MHD_OPTION_LISTEN_SOCKET, listener.Get(),
            MHD_OPTION_THREAD_POOL_SIZE, limits_.threads, MHD_OPTION_CONNECTION_LIMIT, limits_.connections,
            MHD_OPTION_PER_IP_CONNECTION_LIMIT, limits_.connections_per_address,
            MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(limits_.idle_time.count()),
            MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory, MHD_OPTION_NOTIFY_CONNECTION,
            &Serving::On_Connection, this, MHD_OPTION_URI_LOG_CALLBACK, &Serving::On_Target, this,
            MHD_OPTION_NOTIFY_COMPLETED, &Serving::On_Completed, this, MHD_OPTION_END);
        if (daemon_ == nullptr)
            return false;
        listener.Release();
        watchdog_ = std::thread([this] { Drop_Late_Clients(); });
        return true;
    }

  private:
    void Await_Headers(int fd) {
        bool earliest = false;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            earliest = deadlines_.Await(fd, Clock::now() + limits_.header_time);
        }
        if (earliest)
            wake_.notify_one();
    }

    void Forget(int fd) {
        const std::lock_guard<std::mutex> lock(mutex_);
        deadlines_.Forget(fd);
    }

    // Shutting the socket down makes the daemon see the end of the connection and close it; the
    // daemon reports the close before it frees the descriptor, so a late one is never another's.
    void Drop_Late_Clients() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stopping_) {
            for (const int fd : deadlines_.Take_Late(Clock::now()))
                platform::Shut_Down(fd);
            if (const std::optional<Clock::time_point> next = deadlines_.Earliest())
                wake_.wait_until(lock, *next);
            else
                wake_.wait(lock);
        }
    }

    static void On_Connection(void* cls, MHD_Connection* connection, void** socket_context,
                              MHD_ConnectionNotificationCode code) {
        auto& self = *static_cast<Serving*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            auto* state = new ConnectionState;
            state->fd = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD)->connect_fd;
            *socket_context = state;
            self.Await_Headers(state->fd);
            return;
        }
        auto* state = static_cast<ConnectionState*>(*socket_context);
        if (state == nullptr)
            return;
        self.Forget(state->fd);
        delete state;
        *socket_context = nullptr;
    }

    static void* On_Target(void*, const char* uri, MHD_Connection* connection) {
        auto* state = static_cast<ConnectionState*>(
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT)->socket_context);
        state->target = uri;
        state->step = ConnectionState::Step::Headers;
        return state;
    }

    static void On_Completed(void* cls, MHD_Connection*, void** request, MHD_RequestTerminationCode code) {
        auto* state = static_cast<ConnectionState*>(*request);
        if (state != nullptr && code == MHD_REQUEST_TERMINATED_COMPLETED_OK)
            static_cast<Serving*>(cls)->Await_Headers(state->fd);
    }

    static MHD_Result On_Request(void* cls, MHD_Connection* connection, const char*, const char* method,
                                 const char*, const char*, std::size_t* upload_size, void** request) {
        auto& self = *static_cast<Serving*>(cls);
        auto* state = static_cast<ConnectionState*>(*request);
        if (state == nullptr)
            return MHD_NO;
        using Step = ConnectionState::Step;
        if (state->step == Step::Headers) {
            self.Forget(state->fd);
            state->step = Step::Answered;
            HeaderCount count;
            MHD_get_connection_values(connection, MHD_HEADER_KIND, &Count_Header, &count);
            if (state->target.size() > kMaxLine)
                return Refuse(connection, MHD_HTTP_URI_TOO_LONG);
            if (count.headers > kMaxHeaders || count.longest > kMaxLine)
                return Refuse(connection, MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE);
            if (Has_Body(connection))
                return Refuse(connection, MHD_HTTP_CONTENT_TOO_LARGE);
            state->step = Step::Answer;
            return MHD_YES;
        }
        if (state->step == Step::Answered) {
            *upload_size = 0;  // a body is never taken in; the connection closes after the refusal
            return MHD_YES;
        }
        state->step = Step::Answered;
        if (std::strcmp(method, MHD_HTTP_METHOD_GET) != 0 && std::strcmp(method, MHD_HTTP_METHOD_HEAD) != 0) {
            MHD_Response* response = Text_Response("");
            MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
            return Send(connection, MHD_HTTP_METHOD_NOT_ALLOWED, response);
        }
        return Answer(self.site_, state->target, connection);
    }

    const WebSite site_;
    const WebServerLimits limits_;
    MHD_Daemon* daemon_ = nullptr;
    std::mutex mutex_;
    std::condition_variable wake_;
    HeaderDeadlines deadlines_;
    bool stopping_ = false;
    std::thread watchdog_;
};

WebServer::WebServer(WebServerLimits limits) : limits_(limits) {}

WebServer::~WebServer() {
    Stop();
}

std::optional<std::string> WebServer::Start(int32_t port, const WebSite& site, const std::string& address) {
    if (port < 1 || port > 65535)
        return "web server: port " + std::to_string(port) + " is outside 1..65535";
    if (Active() && port == port_ && address == address_)
        return std::nullopt;
    const std::optional<platform::HostAddress> place =
        platform::Numeric_Address(address, static_cast<uint16_t>(port));
    if (!place)
        return "web server: address \"" + address + "\" is no IP address";
    const platform::UniqueFd listener = platform::Listen_At(*place);
    if (!listener.Valid())
        return Place(address, port) + ": " + std::strerror(errno);

    auto serving = std::make_unique<Serving>(site, limits_);
    // The daemon gets a copy of its own to close.
    if (!serving->Run(platform::Duplicate(listener), platform::Is_Ipv6(*place)))
        return Place(address, port) + ": the server could not start";
    serving_ = std::move(serving);
    port_ = port;
    address_ = address;
    return std::nullopt;
}

void WebServer::Stop() {
    serving_.reset();
    port_ = 0;
    address_.clear();
}

}  // namespace trelmo
