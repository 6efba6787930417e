/*
 * Splits a server's "Data Source" into host and port, telling a v6 address by its brackets or by a
 * second colon. Once a colon sets off a port, a valid number must follow: "host:" gives an empty
 * result, not the host alone.
 */
#include "dbfeeder/db/host_port.h"

#include <charconv>

namespace dbfeeder {
namespace {

std::optional<int> Port(std::string_view text) {
    int port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    // from_chars stops at the first character that is no digit, so "5432x" is refused only because
    // the end is compared.
    if (error != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

}  // namespace

std::optional<HostPort> SplitHostPort(std::string_view data_source) {
    HostPort result;
    std::string_view rest;
    if (data_source.starts_with('[')) {
        const std::size_t close = data_source.find(']');
        if (close == std::string_view::npos)
            return HostPort{std::string(data_source)};
        // For "[::1]:5432" the bracket closes at 4, so the host is "::1" and the rest ":5432".
        result.host = data_source.substr(1, close - 1);
        rest = data_source.substr(close + 1);
        if (rest.empty())
            return result;
        if (!rest.starts_with(':'))
            return std::nullopt;
        rest.remove_prefix(1);
    } else {
        const std::size_t colon = data_source.find(':');
        // More than one colon without brackets: a v6 address without a port.
        if (colon == std::string_view::npos || data_source.find(':', colon + 1) != std::string_view::npos)
            return HostPort{std::string(data_source)};
        result.host = data_source.substr(0, colon);
        rest = data_source.substr(colon + 1);
    }
    const std::optional<int> port = Port(rest);
    if (!port)
        return std::nullopt;
    result.port = *port;
    return result;
}

}  // namespace dbfeeder
