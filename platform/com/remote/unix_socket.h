#pragma once
// Unix-domain stream sockets: the listening socket of a served class, a client's connection to
// it, and who is on the other end.

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/fdwait/unique_fd.h"

namespace platform {

// Invalid with errno set when the path is too long or nobody listens there.
UniqueFd ConnectUnixSocket(const std::string& path);

// Listens at path, taking over a socket file that nobody answers at any more; only the owner may
// connect (mode 0600). Invalid with errno set (EADDRINUSE: a server answers there).
UniqueFd ListenUnixSocket(const std::string& path);

struct PeerCredentials {
    pid_t pid;
    uid_t uid;
    gid_t gid;
};

std::optional<PeerCredentials> GetPeerCredentials(int socket);

}  // namespace platform
