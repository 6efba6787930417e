#pragma once
// The server's registry entries: the class registration of the server object (switch
// "REGSERVER") and the OPC registration (ProgID, AppID, the Data Access 2.0 category), each with
// its removal. The menu items "Зарегистрировать" and "Разрегистрировать" use the halves
// RegisterProgIdAndCategory / UnRegisterProgIdAndCategory and the OPC registration.

#include <optional>
#include <stdexcept>
#include <string>

#include "platform/com/com_types.h"
#include "platform/com/guid.h"
#include "platform/registry/registry.h"

namespace trelmo {

inline constexpr char kProgId[] = "Trelmo.OPCServer";
inline constexpr char kServerDescription[] = "OPC Server for Trelmo";

// The server's type library "sOPC", version 1.0.
inline constexpr platform::GUID LIBID_sOPC{
    0x6E1F7A2F, 0x3B4D, 0x4C8E, {0x9A, 0x51, 0x2D, 0x7C, 0x0E, 0x43, 0xB1, 0x96}};
inline constexpr platform::WORD kTypeLibMajor = 1;
inline constexpr platform::WORD kTypeLibMinor = 0;

// The category descriptions, written in this order; the last one is what other programs see.
inline constexpr char kCategoryDescriptionFirst[] = "KVX OPC Data Access";
inline constexpr char kCategoryDescriptionSecond[] = "OPC Daten Server V2.0";

// Thrown when a key of the class registration or of the first OPC step cannot be written.
class RegistryWriteError : public std::runtime_error {
  public:
    RegistryWriteError() : std::runtime_error("Error creating system registry entry") {}
};

struct ServerClass {
    platform::CLSID clsid;
    std::string prog_id;
    std::string description;
    platform::GUID type_library;
    platform::WORD type_library_major;
    platform::WORD type_library_minor;
    std::string local_server;  // the LocalServer32 command
};

// The command that starts the server for a client: the program path (quoted when it has a blank),
// then "--headless" for a server without a display, then "--dir DIR" when a program folder was given.
std::string LocalServerCommand(const std::string& program, const std::optional<std::string>& dir,
                               bool headless);

// The server object of this program, started by `program` [--headless] [--dir dir].
ServerClass TrelmoServerClass(const std::string& program, const std::optional<std::string>& dir,
                              bool headless);

// Class registration; throws RegistryWriteError.
void RegisterServerClass(platform::Registry& registry, const ServerClass& server);
// Removes the keys of the class registration; missing keys are no failure.
void UnregisterServerClass(platform::Registry& registry, const ServerClass& server);

// The first half of the OPC registration: ProgID keys, the class's ProgID and the category with
// its first description; throws RegistryWriteError.
void RegisterProgIdAndCategory(platform::Registry& registry, const ServerClass& server);
// Removes the ProgID keys and the class's category mark; false when the registry cannot be written.
bool UnRegisterProgIdAndCategory(platform::Registry& registry, const ServerClass& server);

// The whole OPC registration: the first half (its failure is thrown), then AppID and the category
// again with its second description. True when that last step succeeded; a failure after the
// first half gives false and leaves the last step undone.
bool RegisterOPCServer(platform::Registry& registry, const ServerClass& server);
// False when a failure occurred.
bool UnRegisterOPCServer(platform::Registry& registry, const ServerClass& server);

}  // namespace trelmo
