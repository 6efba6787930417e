/*
 * Parses numeric addresses, opens listening sockets and shuts down connections. Numeric_Address
 * fills a HostAddress, and Listen_At takes the socket family, the bytes to bind and their length
 * from it. No state is kept between calls, and the caller owns the returned socket.
 */
#include "platform/tcp/tcp_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

namespace platform {

std::optional<HostAddress> Numeric_Address(const std::string& address, std::uint16_t port) {
    HostAddress place;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&place.address);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&place.address);
    // Both pointers view the same zeroed storage, so fields not set here stay zero. An empty text
    // skips the parsing and gets INADDR_ANY below.
    if (address.empty() || ::inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        if (address.empty())
            v4->sin_addr.s_addr = htonl(INADDR_ANY);
        place.length = sizeof *v4;
        place.family = AF_INET;
        return place;
    }
    if (::inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        place.length = sizeof *v6;
        place.family = AF_INET6;
        return place;
    }
    return std::nullopt;
}

bool Is_Ipv6(const HostAddress& place) {
    return place.family == AF_INET6;
}

UniqueFd Listen_At(const HostAddress& place) {
    UniqueFd listener(::socket(place.family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const int yes = 1;
    // Plain SO_REUSEADDR: a port in use by another server must fail, not be shared.
    if (!listener.Valid() || ::setsockopt(listener.Get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
        ::bind(listener.Get(), reinterpret_cast<const sockaddr*>(&place.address), place.length) != 0 ||
        ::listen(listener.Get(), SOMAXCONN) != 0) {
        // The chain stops at the first failing call, so errno holds its reason. Closing the socket
        // may overwrite that, hence the copy.
        const int error = errno;
        listener.Reset();
        errno = error;
    }
    return listener;
}

void Shut_Down(int connection) {
    ::shutdown(connection, SHUT_RDWR);
}

}  // namespace platform
