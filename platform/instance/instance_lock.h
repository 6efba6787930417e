#pragma once
// A lock that lets one program instance per user run under a name (the named mutex "SEB2" of the
// server): an exclusive flock on "<name>.lock" in the user's runtime folder. The system drops it
// when the holder ends, however it ends, so a crashed instance never blocks the next start.

#include <optional>
#include <string>

namespace platform {

class InstanceLock {
  public:
    enum class Result { Acquired, HeldElsewhere, Failed };

    InstanceLock() = default;
    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

    // Takes the lock without waiting, in `folder` or else the user's runtime folder. HeldElsewhere:
    // another instance (or another open of the same lock) holds it. Failed: the folder or the file
    // could not be had.
    Result Acquire(const std::string& name, const std::optional<std::string>& folder = std::nullopt);

    bool Held() const { return fd_ >= 0; }
    void Release();

  private:
    int fd_ = -1;
};

}  // namespace platform
