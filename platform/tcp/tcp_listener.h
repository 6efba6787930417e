#pragma once
// The listening side of TCP for a server library that accepts and serves on its own: the socket
// it is given, and a way to drop one of its connections.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/fdwait/unique_fd.h"
#include "platform/tcp/host_address.h"

namespace platform {

// The socket address for a numeric IP address (v4 or v6) and a port; an empty address is every
// IPv4 address. Nothing for a text that is no IP address: names are not resolved here.
std::optional<HostAddress> Numeric_Address(const std::string& address, std::uint16_t port);

bool Is_Ipv6(const HostAddress& place);

// A non-blocking socket listening at `place`; invalid, with errno set, on failure. A port in use
// by another server fails rather than being shared.
UniqueFd Listen_At(const HostAddress& place);

// Ends both directions of a connection; its owner sees the end and closes it.
void Shut_Down(int connection);

}  // namespace platform
