#pragma once
// The menu "Сервер" over the registry: the ProgID and category half of the registration and the
// OPC registration; the class registration (LocalServer32) stays with the "REGSERVER" switch.

#include "platform/registry/registry.h"
#include "trelmo/registration/opc_registration.h"
#include "trelmo/app/server_link.h"

namespace trelmo {

class MenuRegistration final : public ServerRegistration {
  public:
    MenuRegistration(platform::Registry registry, ServerClass server);
    bool Register() override;
    bool Unregister() override;

  private:
    platform::Registry registry_;
    ServerClass server_;
};

}  // namespace trelmo
