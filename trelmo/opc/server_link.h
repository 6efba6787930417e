#pragma once
// A group's way to its server object. The server may go while the client still holds the group;
// it detaches first, and from then on the group works without it.

#include <mutex>

namespace trelmo {

class sOPCDataAccess;

class ServerLink {
  public:
    explicit ServerLink(sOPCDataAccess& server) : server_(&server) {}

    // Runs step(server) while the server lives, keeping it from going meanwhile; false when gone.
    template <class Step>
    bool With(Step&& step) {
        const std::lock_guard lock(mutex_);
        if (server_ == nullptr)
            return false;
        step(*server_);
        return true;
    }

    // Waits for a step in progress, then cuts the link.
    void Detach() {
        const std::lock_guard lock(mutex_);
        server_ = nullptr;
    }

  private:
    std::mutex mutex_;
    sOPCDataAccess* server_;
};

}  // namespace trelmo
