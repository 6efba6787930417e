#include "platform/com/remote/class_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/com/remote/activation.h"
#include "platform/com/remote/remote_errors.h"
#include "platform/com/remote/unix_socket.h"
#include "platform/fdwait/fd_wait.h"

namespace platform {

std::unique_ptr<ClassServer> ClassServer::Start(const CLSID& clsid, ClassServerOptions options,
                                                std::string* error) {
    if (options.socket_path.empty()) {
        const std::optional<std::string> path = ClassSocketPath(clsid);
        if (!path) {
            *error = "no private runtime folder for the class socket";
            return nullptr;
        }
        options.socket_path = *path;
    }
    // The error text below is made from errno, so nothing that could change errno may come between
    // this call and that test.
    UniqueFd listener = ListenUnixSocket(options.socket_path);
    if (!listener.Valid()) {
        *error = errno == EADDRINUSE ? options.socket_path + ": the class is served by another process"
                                     : options.socket_path + ": " + std::strerror(errno);
        return nullptr;
    }
    // A poll without a timeout has to be woken from outside; a byte in this pipe does it.
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) != 0) {
        *error = std::string("pipe: ") + std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<ClassServer> server(new ClassServer(clsid, std::move(options), std::move(listener),
                                                        UniqueFd(wake[0]), UniqueFd(wake[1])));
    // Started only once the object is complete, as the loop uses its members straight away. The
    // raw pointer holds because the destructor joins the thread before any member goes.
    server->thread_ = std::thread([s = server.get()] { s->AcceptLoop(); });
    return server;
}

ClassServer::ClassServer(const CLSID& clsid, ClassServerOptions options, UniqueFd listener,
                         UniqueFd wake_read, UniqueFd wake_write)
    : clsid_(clsid),
      options_(std::move(options)),
      listener_(std::move(listener)),
      wake_read_(std::move(wake_read)),
      wake_write_(std::move(wake_write)) {}

ClassServer::~ClassServer() {
    const char stop = 0;
    (void)!::write(wake_write_.Get(), &stop, 1);
    // After the join no further connection can be added, so the loop below reaches every one still
    // alive.
    thread_.join();
    ::unlink(options_.socket_path.c_str());
    std::lock_guard lock(mutex_);
    for (const std::weak_ptr<Connection>& weak : connections_)
        if (const std::shared_ptr<Connection> connection = weak.lock())
            connection->Close();
}

std::size_t ClassServer::ConnectionCount() {
    std::lock_guard lock(mutex_);
    // A closed connection can outlive its closing while proxies or threads hold it, so an expired
    // pointer is not the only sign of an ended one.
    std::erase_if(connections_, [](const std::weak_ptr<Connection>& weak) {
        const std::shared_ptr<Connection> connection = weak.lock();
        return !connection || connection->Closed();
    });
    return connections_.size();
}

std::size_t ClassServer::AcceptedCount() {
    std::lock_guard lock(mutex_);
    return accepted_;
}

void ClassServer::AcceptLoop() {
    for (;;) {
        pollfd fds[2] = {{listener_.Get(), POLLIN, 0}, {wake_read_.Get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0)
            return;
        // The peer that could not be taken is still waiting, so the listener stays readable: only
        // a stop ends the pause.
        if (fds[0].revents != 0 && !Accept() &&
            WaitFd(wake_read_.Get(), POLLIN, Clock::now() + options_.accept_backoff).revents != 0)
            return;
    }
}

void ClassServer::Log(const std::string& line) const {
    if (options_.log)
        options_.log(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

bool ClassServer::Accept() {
    UniqueFd peer(options_.accept ? options_.accept(listener_.Get())
                                  : ::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!peer.Valid()) {
        const int error = errno;
        if (error == EINTR || error == ECONNABORTED)
            return true;  // nobody is left waiting
        if (!std::exchange(failing_, true))
            Log("cannot accept a connection to " + GuidToString(clsid_) + ": " + std::strerror(error));
        return false;
    }
    failing_ = false;
    const std::optional<PeerCredentials> credentials = GetPeerCredentials(peer.Get());
    if (!credentials || credentials->uid != ::geteuid()) {
        const std::string line =
            credentials
                ? "refused a connection to " + GuidToString(clsid_) + " from user " +
                      std::to_string(credentials->uid) + " (process " + std::to_string(credentials->pid) + ")"
                : "refused a connection to " + GuidToString(clsid_) + " from an unknown peer";
        Log(line);
        return true;
    }
    const std::size_t open = ConnectionCount();
    if (open >= options_.max_connections) {
        RefuseConnection(peer.Get(), RPC_E_SERVER_TOO_BUSY);
        if (!std::exchange(refusing_, true))
            Log("refused a connection to " + GuidToString(clsid_) + ": " + std::to_string(open) +
                " connections are open, the most it serves");
        return true;
    }
    refusing_ = false;
    std::shared_ptr<Connection> connection;
    try {
        connection = Connection::Start(std::move(peer), clsid_, options_.connection);
    } catch (const std::system_error& e) {  // no thread to be had: as short of descriptors
        Log("cannot serve a connection to " + GuidToString(clsid_) + ": " + e.what());
        return false;
    }
    std::lock_guard lock(mutex_);
    connections_.push_back(connection);
    ++accepted_;
    return true;
}

}  // namespace platform
