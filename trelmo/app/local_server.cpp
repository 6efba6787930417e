/*
 * Puts the OPC class on offer through a ClassServer and, in an embedded run, uses a timer to
 * notice when the clients have left. That test compares the module lock count with the one taken
 * before the server started.
 */
#include "trelmo/app/local_server.h"

#include <iostream>
#include <utility>

#include "platform/com/module_lock.h"
#include "platform/com/remote/connection.h"
#include "trelmo/opc/class_ids.h"

namespace trelmo {

std::unique_ptr<LocalServer> LocalServer::Start(bool embedded, std::function<void()> quit) {
    // Taken before the socket exists, so no client's object is among them.
    const platform::ULONG own_objects = platform::ModuleLockCount();
    std::string error;
    std::unique_ptr<platform::ClassServer> server =
        platform::ClassServer::Start(CLSID_OPCDataAccess20, {}, &error);
    if (!server) {
        std::cerr << "trelmo: OPC clients of other programs cannot be served: " << error << "\n";
        return nullptr;
    }
    std::unique_ptr<LocalServer> local(new LocalServer(std::move(server), own_objects));
    if (embedded) {
        // The reference stays valid after the return because only the pointer moves, and the timer
        // is a member of the same object.
        QObject::connect(&local->client_check_, &QTimer::timeout,
                         [&local_server = *local, quit = std::move(quit)] {
                             if (local_server.Clients_Gone()) {
                                 // Stopped first, so no later tick calls quit again.
                                 local_server.client_check_.stop();
                                 quit();
                             }
                         });
        local->client_check_.start(kClientCheck);
    }
    return local;
}

LocalServer::LocalServer(std::unique_ptr<platform::ClassServer> server, platform::ULONG own_objects)
    : server_(std::move(server)), own_objects_(own_objects) {}

LocalServer::~LocalServer() {
    client_check_.stop();
    // The server must go before the wait, which would otherwise be spent on connections still
    // being served.
    server_.reset();
    platform::WaitForConnectionsToEnd(kConnectionPatience);
}

bool LocalServer::Clients_Gone() {
    // The accepted count keeps a new run alive until its first client connects.
    return server_->AcceptedCount() > 0 && server_->ConnectionCount() == 0 &&
           platform::ModuleLockCount() <= own_objects_;
}

}  // namespace trelmo
