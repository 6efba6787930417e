#pragma once
// The start-up switches of the server: "/Embedding", "-REGSERVER", ... in any letter case.

#include <string>
#include <string_view>
#include <vector>

namespace trelmo {

// What a start was asked to do, in the order the switches decide it: a start by a client wins over
// registration, registration over unregistration.
enum class StartMode { Standalone, Automation, RegServer, UnregServer };

struct StartSwitches {
    bool automation = false;
    bool embedding = false;
    bool regserver = false;
    bool unregserver = false;
    bool regserver_per_user = false;
    bool unregserver_per_user = false;

    StartMode Mode() const;
    // Registration asked for the user's own classes; ours always are (the registry file is the
    // user's), so it changes nothing where the keys go.
    bool PerUser() const { return regserver_per_user || unregserver_per_user; }
};

// True when an argument is "/" or "-" followed by the name, letters compared without case.
bool HasStartSwitch(const std::vector<std::string>& arguments, std::string_view name);

// True when the argument is one of the switches above.
bool IsStartSwitch(const std::string& argument);

// `arguments` without the program name; anything else in them (--dir DIR) is left alone.
StartSwitches ParseStartSwitches(const std::vector<std::string>& arguments);

}  // namespace trelmo
