#pragma once
// The OPC UA users, "opcua_users" in the program folder: one "NAME:HASH" line each, the hash a
// libsodium password hash (never the password). The file is the owner's alone (0600).

#include <optional>
#include <string>
#include <string_view>

namespace trelmo {

inline constexpr char kOpcUaUsersFileName[] = "opcua_users";

// Adds the user or gives a known one the new password. Empty when saved, else why not (a name
// that is empty or holds ':' or a control character, an empty password, a failed write).
std::optional<std::string> Set_OpcUa_User(const std::string& path, std::string_view name,
                                          std::string_view password);

// True when the file names the user with this password.
bool Check_OpcUa_Login(const std::string& path, std::string_view name, std::string_view password);

}  // namespace trelmo
