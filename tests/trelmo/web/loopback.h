#pragma once
// Loopback helpers for the server tests: a free port, and a raw exchange that sends exactly the
// bytes given, for requests no well-behaved client would send.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/fdwait/unique_fd.h"

namespace testsupport {

// Any address of 127.0.0.0/8 reaches this machine without set-up; other ones stand for other
// clients.
inline sockaddr_in Loopback(int32_t port, const char* address = "127.0.0.1") {
    sockaddr_in socket_address{};
    socket_address.sin_family = AF_INET;
    socket_address.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, address, &socket_address.sin_addr);
    return socket_address;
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

// A connection to 127.0.0.1 from the address `source`.
inline platform::UniqueFd Connect(int32_t port, const char* source = "127.0.0.1") {
    platform::UniqueFd sock(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in from = Loopback(0, source);
    const sockaddr_in to = Loopback(port);
    // The source port comes with the connect, as for any client, never reserved on its own.
    const int yes = 1;
    ::setsockopt(sock.Get(), IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &yes, sizeof yes);
    if (::bind(sock.Get(), reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(sock.Get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0)
        return platform::UniqueFd();
    return sock;
}

inline bool Send_All(int fd, const std::string& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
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

// Whether the server ends the connection within `limit`.
inline bool Closed_Within(int fd, std::chrono::milliseconds limit) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(limit.count())) <= 0)
        return false;
    char byte = 0;
    return ::recv(fd, &byte, 1, MSG_PEEK) <= 0;
}

// Sends the bytes as they are and returns the whole answer; the request should ask to close.
inline std::string Raw_Exchange(int32_t port, const std::string& request) {
    const platform::UniqueFd sock = Connect(port);
    if (!sock.Valid())
        return {};
    Send_All(sock.Get(), request);
    return Read_Until_Closed(sock.Get());
}

}  // namespace testsupport
