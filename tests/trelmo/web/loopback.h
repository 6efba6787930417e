#pragma once
// Loopback helpers for the server tests: a free port, and a raw exchange that sends exactly the
// bytes given, for requests no well-behaved client would send.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/fdwait/unique_fd.h"

namespace testsupport {

inline sockaddr_in Loopback(int32_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A port nobody listens on at the moment of asking.
inline int32_t Free_Port() {
    const platform::UniqueFd sock(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address = Loopback(0);
    ::bind(sock.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(sock.Get(), reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

inline platform::UniqueFd Connect(int32_t port) {
    platform::UniqueFd sock(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in address = Loopback(port);
    if (::connect(sock.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return platform::UniqueFd();
    return sock;
}

// Everything the server sends until it closes the connection or `limit` passes.
inline std::string Read_Until_Closed(int fd, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string received;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return received;
        char buffer[65536];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return received;
        received.append(buffer, static_cast<std::size_t>(n));
    }
}

// Sends the bytes as they are and returns the whole answer; the request should ask to close.
inline std::string Raw_Exchange(int32_t port, const std::string& request) {
    const platform::UniqueFd sock = Connect(port);
    if (!sock.Valid())
        return {};
    for (std::size_t sent = 0; sent < request.size();) {
        const ssize_t n = ::send(sock.Get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<std::size_t>(n);
    }
    return Read_Until_Closed(sock.Get());
}

}  // namespace testsupport
