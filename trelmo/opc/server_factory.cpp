/*
 * Makes the class object and ties its registration to the lifetime of OPCServerClass. The
 * factory's callback holds its own copy of the context, but that copy still consists of references
 * to the root, timer and clock.
 */
#include "trelmo/opc/server_factory.h"

#include "platform/com/class_objects.h"
#include "trelmo/opc/class_ids.h"
#include "trelmo/opc/data_access.h"

namespace trelmo {

platform::ComPtr<platform::IClassFactory> Make_OPC_Server_Factory(const ServerContext& context) {
    return platform::MakeClassFactory([context](platform::REFIID riid, void** ppvObject) {
        const auto server = platform::MakeComObject<sOPCDataAccess>(context);
        server->Initialize();
        return server->QueryInterface(riid, ppvObject);
    });
}

OPCServerClass::OPCServerClass(const ServerContext& context) {
    const auto factory = Make_OPC_Server_Factory(context);
    // A failed registration does not throw: the cookie goes back to 0, so Registered answers false
    // and the destructor revokes nothing.
    if (platform::FAILED(platform::CoRegisterClassObject(CLSID_OPCDataAccess20, factory.Get(),
                                                         platform::CLSCTX_INPROC_SERVER,
                                                         platform::REGCLS_MULTIPLEUSE, &cookie_)))
        cookie_ = 0;
}

OPCServerClass::~OPCServerClass() {
    if (cookie_ != 0)
        platform::CoRevokeClassObject(cookie_);
}

}  // namespace trelmo
