#pragma once
// Socket addresses for a host text: an IP address as it stands, or a name the resolver knows.

#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

namespace platform {

struct HostAddress {
    sockaddr_storage address{};
    socklen_t length = 0;
    int family = 0;
};

// Errors of the resolver (no such host and the like) carry its own texts.
const std::error_category& ResolverCategory();

std::error_code ResolveHost(const std::string& host, std::uint16_t port, std::vector<HostAddress>& addresses);

}  // namespace platform
