#pragma once
// Where the OPC UA stack's own messages go: "opcua.log" in the program folder (refused
// certificates, failed logins, ...), never standard output, which a headless start reports on.

#include <open62541.h>

#include <string>

namespace trelmo {

inline constexpr char kOpcUaLogFileName[] = "opcua.log";

// A logger of warnings and worse into `path`; the stack frees it through its clear function.
UA_Logger* Make_Ua_Logger(const std::string& path);

}  // namespace trelmo
