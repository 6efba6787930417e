/*
 * Turns a host and port into a list of socket addresses through getaddrinfo, and gives its status
 * codes an error category so they can travel as std::error_code. The addresses keep the resolver's
 * order, and on an error the caller's list is left untouched.
 */
#include "platform/tcp/host_address.h"

#include <netdb.h>

#include <cstring>
#include <memory>

#include "platform/fdwait/errno_code.h"

namespace platform {

namespace {

class ResolverErrors : public std::error_category {
  public:
    const char* name() const noexcept override { return "resolver"; }
    std::string message(int code) const override { return ::gai_strerror(code); }
};

}  // namespace

const std::error_category& ResolverCategory() {
    // Error categories are compared by address, so every caller must get this one instance.
    static const ResolverErrors category;
    return category;
}

std::error_code ResolveHost(const std::string& host, std::uint16_t port,
                            std::vector<HostAddress>& addresses) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type the resolver may list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int status = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    // EAI_SYSTEM only says that the cause is in errno, so errno is taken before any other call.
    if (status == EAI_SYSTEM) {
        return ErrnoCode();
    }
    if (status != 0) {
        return {status, ResolverCategory()};
    }
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, &::freeaddrinfo);
    addresses.clear();
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        HostAddress address;
        std::memcpy(&address.address, entry->ai_addr, entry->ai_addrlen);
        address.length = entry->ai_addrlen;
        address.family = entry->ai_family;
        addresses.push_back(address);
    }
    return {};
}

}  // namespace platform
