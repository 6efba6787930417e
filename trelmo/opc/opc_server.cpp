/*
 * Runs the group timers from Start until destruction and lets waiting clients go on.
 */
#include "trelmo/opc/opc_server.h"

#include "trelmo/opc/tag_handlers.h"

namespace trelmo {

OPCServer::OPCServer(TagContext context, platform::TimeSource& clock)
    : root(clock), tag_context_(std::move(context)), context_{root, timer_, clock}, server_class_(context_) {
    Bind_Tag_Handlers(root, tag_context_);
}

OPCServer::~OPCServer() {
    timer_.Stop();
}

void OPCServer::Start() {
    // Before root.Start, so clients released there find the timers started.
    timer_.Start();
    root.Start();
}

}  // namespace trelmo
