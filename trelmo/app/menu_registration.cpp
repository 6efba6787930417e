/*
 * Runs both menu commands against one registry handle and server description kept since
 * construction, turning the outcome into a bool.
 */
#include "trelmo/app/menu_registration.h"

#include <utility>

namespace trelmo {

MenuRegistration::MenuRegistration(platform::Registry registry, ServerClass server)
    : registry_(std::move(registry)), server_(std::move(server)) {}

bool MenuRegistration::Register() {
    try {
        RegisterProgIdAndCategory(registry_, server_);
        return RegisterOPCServer(registry_, server_);
    } catch (const RegistryWriteError&) {
        return false;
    }
}

bool MenuRegistration::Unregister() {
    const bool first = UnRegisterProgIdAndCategory(registry_, server_);
    // The call stands left of &&, so the OPC entries are removed even when the first half failed.
    return UnRegisterOPCServer(registry_, server_) && first;
}

}  // namespace trelmo
