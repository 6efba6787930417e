#pragma once
// Server handles of groups and items and cancel IDs of queued requests: unique among the live ones
// of the process and never 0, so a client can never mistake one object for another.

#include "platform/com/opc_types.h"

namespace trelmo {

// A handle no live object has; give it back with Release_Server_Handle when the object goes.
platform::OPCHANDLE New_Server_Handle();
void Release_Server_Handle(platform::OPCHANDLE handle);

// Owns one handle for the lifetime of its object.
class ServerHandle {
  public:
    ServerHandle() : value_(New_Server_Handle()) {}
    ~ServerHandle() { Release_Server_Handle(value_); }
    ServerHandle(const ServerHandle&) = delete;
    ServerHandle& operator=(const ServerHandle&) = delete;

    platform::OPCHANDLE get() const { return value_; }

  private:
    const platform::OPCHANDLE value_;
};

}  // namespace trelmo
