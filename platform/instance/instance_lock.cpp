/*
 * Holds an flock through an open descriptor: fd_ is -1 or a locked file, and closing it gives up
 * the lock. Moves hand the descriptor over and leave -1 behind, so that only one object closes it.
 */
#include "platform/instance/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/instance/runtime_folder.h"

namespace platform {

InstanceLock::InstanceLock(InstanceLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

InstanceLock::~InstanceLock() {
    Release();
}

void InstanceLock::Release() {
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
}

InstanceLock::Result InstanceLock::Acquire(const std::string& name,
                                           const std::optional<std::string>& folder) {
    // flock ties the lock to one open of the file, so taking a name this object already holds
    // would otherwise report HeldElsewhere. A call that fails therefore leaves this object without
    // a lock.
    Release();
    const std::optional<std::string> where = folder ? folder : UserRuntimeFolder();
    if (!where || name.empty() || name.find('/') != std::string::npos)
        return Result::Failed;
    // O_CLOEXEC keeps a program started from here from inheriting the descriptor and with it the
    // lock.
    const int fd =
        ::open((*where + '/' + name + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Result::Failed;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Read before close, which may change errno.
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? Result::HeldElsewhere : Result::Failed;
    }
    fd_ = fd;
    return Result::Acquired;
}

}  // namespace platform
