#pragma once
// Activation of a class served by another process: find its socket, or start the program
// registered under CLSID\{clsid}\LocalServer32 with "-Embedding" and wait (bounded) until it
// listens, then fetch the class object over a new connection.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/remote/connection.h"
#include "platform/registry/registry.h"

namespace platform {

struct ActivationOptions {
    std::string registry_path;  // empty: Registry::DefaultPath()
    // How long a started server may take to offer its class.
    std::chrono::milliseconds start_timeout{10000};
    ConnectionOptions connection;
};

// "<runtime folder>/com/{CLSID}", the folder made private on the way; empty when it cannot be.
std::optional<std::string> ClassSocketPath(const CLSID& clsid);

// REGDB_E_CLASSNOTREG: not served and not registered; CO_E_SERVER_EXEC_FAILURE: the program did
// not start or did not offer the class in time.
HRESULT GetLocalServerClassObject(REFCLSID rclsid, REFIID riid, void** ppv, const ActivationOptions& options);

// The class object offered at a class socket, over a new connection.
HRESULT ConnectClassObject(const std::string& socket_path, REFIID riid, void** ppv,
                           const ConnectionOptions& options);

// Makes CoGetClassObject and CoCreateInstance with CLSCTX_LOCAL_SERVER reach other processes.
void InstallLocalServerActivator(ActivationOptions options = {});

// The class registered under the ProgID; CO_E_CLASSSTRING when there is none.
HRESULT CLSIDFromProgID(const Registry& registry, std::string_view prog_id, CLSID* clsid);

}  // namespace platform
