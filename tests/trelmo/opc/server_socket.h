#pragma once
// The server class served on a class socket in a fresh folder, as the program offers it to other
// processes. While it lives, Connect (opc_client.h) fetches the class object through it, so each
// client is a connection of its own and every call, callback and returned block crosses the socket.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/com/remote/class_server.h"
#include "tests/support/temp_dir.h"
#include "tests/trelmo/opc/opc_client.h"
#include "trelmo/opc/class_ids.h"

namespace trelmo::testing {

class ServerSocket {
  public:
    ServerSocket() {
        ClassServerOptions options;
        options.socket_path = dir_.File("server.sock");
        std::string error;
        server_ = ClassServer::Start(CLSID_OPCDataAccess20, options, &error);
        if (server_)
            Server_Socket() = options.socket_path;
        else
            ADD_FAILURE() << "the class socket: " << error;
    }
    // Clients still connected are cut off, and what they held goes before the server does.
    ~ServerSocket() {
        Server_Socket().clear();
        server_.reset();
        EXPECT_TRUE(WaitForConnectionsToEnd(std::chrono::seconds(5)));
    }
    ServerSocket(const ServerSocket&) = delete;
    ServerSocket& operator=(const ServerSocket&) = delete;

  private:
    testsupport::TempDir dir_;
    std::unique_ptr<ClassServer> server_;
};

}  // namespace trelmo::testing
