#pragma once
// TOPCAutoObjectFactory: the class object of the server object. Every client that creates the class
// gets a new sOPCDataAccess, initialised (which waits for the program's start and builds the
// address space on first use) before it is handed out.

#include "platform/com/class_factory.h"
#include "trelmo/opc/server_context.h"

namespace trelmo {

platform::ComPtr<platform::IClassFactory> Make_OPC_Server_Factory(const ServerContext& context);

// Offers the factory under CLSID_OPCDataAccess20 in the process's class-object table (many clients,
// in-process creation) for its lifetime; the context must outlive it.
class OPCServerClass {
  public:
    explicit OPCServerClass(const ServerContext& context);
    ~OPCServerClass();
    OPCServerClass(const OPCServerClass&) = delete;
    OPCServerClass& operator=(const OPCServerClass&) = delete;

    bool Registered() const { return cookie_ != 0; }

  private:
    platform::DWORD cookie_ = 0;
};

}  // namespace trelmo
