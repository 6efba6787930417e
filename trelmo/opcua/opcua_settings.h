#pragma once
// The OPC UA server's section "[OpcUa]" of "cnf.ini".

#include <cstdint>
#include <string>

namespace trelmo {

struct OpcUaSettings {
    bool Enabled = true;
    int32_t Port = 4840;
    std::string Address;    // empty: every address
    bool Anonymous = true;  // anonymous sessions may read and subscribe, never write
};

// The defaults for a missing file, section or key.
OpcUaSettings Load_OpcUa_Settings(const std::string& path);

}  // namespace trelmo
