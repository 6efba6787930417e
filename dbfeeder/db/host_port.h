#pragma once
// "Data Source" of a server: "host", "host:port", "[v6 address]:port" or a bare v6 address.

#include <optional>
#include <string>
#include <string_view>

namespace dbfeeder {

struct HostPort {
    std::string host;
    int port = -1;  // none given
};

// Empty when a port is given but is not a number in 1..65535.
std::optional<HostPort> SplitHostPort(std::string_view data_source);

}  // namespace dbfeeder
