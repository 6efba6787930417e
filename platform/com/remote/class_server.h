#pragma once
// Serves one class of this process to other processes: listens on the class's socket, accepts
// connections from processes of the same user only (others are refused and logged), and hands
// each to a Connection that offers the class object registered in this process's class table
// (CoRegisterClassObject). Past `max_connections` open connections a newcomer is told
// RPC_E_SERVER_TOO_BUSY and hung up on; when accepting fails (no descriptor left) the server
// waits `accept_backoff` before it tries again rather than spinning on the waiting peer.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/guid.h"
#include "platform/com/remote/connection.h"
#include "platform/fdwait/unique_fd.h"

namespace platform {

struct ClassServerOptions {
    std::string socket_path;  // empty: ClassSocketPath of the class
    ConnectionOptions connection;
    // Where refused peers are reported; empty: standard error.
    std::function<void(const std::string&)> log;
    // Each connection costs a reader and up to `connection.max_workers` threads.
    std::size_t max_connections = 64;
    std::chrono::milliseconds accept_backoff{100};
    // Takes the next waiting peer from the listening socket as accept4 does; empty: accept4.
    std::function<int(int listener)> accept;
};

class ClassServer {
  public:
    // Null with *error set when the socket cannot be had, or another process serves the class.
    static std::unique_ptr<ClassServer> Start(const CLSID& clsid, ClassServerOptions options,
                                              std::string* error);
    ClassServer(const ClassServer&) = delete;
    ClassServer& operator=(const ClassServer&) = delete;
    // Stops listening, removes the socket and ends every connection it accepted.
    ~ClassServer();

    const std::string& socket_path() const { return options_.socket_path; }
    // Connections still open.
    std::size_t ConnectionCount();
    // Connections accepted since the start, the closed ones included.
    std::size_t AcceptedCount();

  private:
    ClassServer(const CLSID& clsid, ClassServerOptions options, UniqueFd listener, UniqueFd wake_read,
                UniqueFd wake_write);
    void AcceptLoop();
    // False when accepting failed and the loop should wait before it tries again.
    bool Accept();
    void Log(const std::string& line) const;

    const CLSID clsid_;
    const ClassServerOptions options_;
    UniqueFd listener_;
    UniqueFd wake_read_;
    UniqueFd wake_write_;
    std::mutex mutex_;
    std::vector<std::weak_ptr<Connection>> connections_;
    std::size_t accepted_ = 0;
    // Only the accept thread: a run of refusals or failures is logged once, at its start.
    bool refusing_ = false;
    bool failing_ = false;
    std::thread thread_;
};

}  // namespace platform
