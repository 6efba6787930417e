/*
 * Opens Unix-domain stream sockets by path, for clients and for servers, and reads who is at the
 * other end. Connecting and listening share the same address check and socket creation. Listening
 * first tries to connect, to learn whether a server still answers at the path.
 */
#include "platform/com/remote/unix_socket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

bool MakeAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The path needs room for its terminating null: with the 108 bytes Linux gives sun_path, 107
    // characters fit. An empty path is refused with the same error code.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

UniqueFd NewSocket() {
    // Close-on-exec keeps the socket out of programs this process starts.
    return UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
}

}  // namespace

UniqueFd ConnectUnixSocket(const std::string& path) {
    sockaddr_un address;
    if (!MakeAddress(path, address))
        return UniqueFd();
    UniqueFd fd = NewSocket();
    if (!fd.Valid())
        return fd;
    int rc;
    do {
        rc = ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0)
        return UniqueFd();
    return fd;
}

UniqueFd ListenUnixSocket(const std::string& path) {
    sockaddr_un address;
    if (!MakeAddress(path, address))
        return UniqueFd();
    if (ConnectUnixSocket(path).Valid()) {
        errno = EADDRINUSE;
        return UniqueFd();
    }
    ::unlink(path.c_str());  // a socket left by a server that ended without removing it
    UniqueFd fd = NewSocket();
    if (!fd.Valid())
        return fd;
    // Created without access for others, so there is no moment in which they could connect.
    const mode_t old_mask = ::umask(0177);
    // Masking 0777 with 0177 leaves 0600. The mask belongs to the whole process, so it is put back
    // before the result is examined, on failure too.
    const int bound = ::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::umask(old_mask);
    if (bound != 0 || ::listen(fd.Get(), SOMAXCONN) != 0)
        return UniqueFd();
    return fd;
}

std::optional<PeerCredentials> GetPeerCredentials(int socket) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // The kernel recorded these values when the connection was set up, so they do not follow later
    // changes in the peer.
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return std::nullopt;
    return PeerCredentials{credentials.pid, credentials.uid, credentials.gid};
}

}  // namespace platform
