#pragma once
// The window's view of the program's OPC server, attached once the server exists (it is made after
// the window, from the polling control of the operator services).

#include "trelmo/app/server_link.h"
#include "trelmo/opc/opc_server.h"
#include "trelmo/opcua/opcua_server.h"

namespace trelmo {

class OpcServerLink final : public OpcServerState {
  public:
    // The server must outlive the window's exit, or be detached (nullptr) first.
    void Attach(OPCServer* server) { server_ = server; }
    void Attach_Ua(const OpcUaServer* server) { ua_server_ = server; }

    int32_t Client_Count() const override { return server_ != nullptr ? server_->root.GetServerCount() : 0; }
    int32_t Group_Count() const override { return server_ != nullptr ? server_->root.GetGroupCount() : 0; }
    int32_t Ua_Session_Count() const override {
        return ua_server_ != nullptr ? ua_server_->Session_Count() : 0;
    }
    void Shut_Down() override {
        if (server_ != nullptr)
            server_->ShutDown();
    }

  private:
    OPCServer* server_ = nullptr;
    const OpcUaServer* ua_server_ = nullptr;
};

}  // namespace trelmo
