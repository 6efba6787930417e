#pragma once
// The program's in-process OPC server: the root with the program's handlers bound, the group timer
// thread and the server class offered to clients. Clients that connect before Start wait in their
// initialisation.

#include "trelmo/opc/group_timer.h"
#include "trelmo/opc/opc_root.h"
#include "trelmo/opc/server_context.h"
#include "trelmo/opc/server_factory.h"
#include "trelmo/opc/tag_context.h"

namespace trelmo {

class OPCServer {
  public:
    // Binds the handlers and offers the class; the context's references must outlive the server.
    OPCServer(TagContext context, platform::TimeSource& clock);
    ~OPCServer();
    OPCServer(const OPCServer&) = delete;
    OPCServer& operator=(const OPCServer&) = delete;

    // Program start-up is complete: the group timers run and waiting clients go on.
    void Start();
    // Asks every connected client to disconnect ("Terminated by User.").
    void ShutDown() { root.ShutDown(); }

    sOPC root;

  private:
    const TagContext tag_context_;
    GroupTimer timer_;
    const ServerContext context_;
    OPCServerClass server_class_;
};

}  // namespace trelmo
