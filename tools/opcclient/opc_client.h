#pragma once
// The commands of the command-line OPC client. Each finds the server by its ProgID in the
// registry, creates the server object as a local server (so CoCreateInstance must reach other
// processes: see main.cpp), works only through the OPC interfaces, writes results to `out` and
// problems to `err`, and returns the program's exit status.

#include <chrono>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/registry.h"

namespace opcclient {

enum ExitStatus {
    kOk = 0,
    kFailed = 1,          // the server refused a call
    kUnknownServer = 2,   // no such ProgID, or its server cannot be reached
    kUnknownItem = 3,     // some item does not exist (the others are still served)
    kWriteRefused = 4,    // the server refused the write
    kConnectionLost = 5,  // the server went away while watching
    kUsage = 64,
};

// ProgID and description of every server registered as an OPC Data Access 2.0 server.
int ListServers(const platform::Registry& registry, std::ostream& out, std::ostream& err);
int ShowStatus(const platform::Registry& registry, const std::string& prog_id, std::ostream& out,
               std::ostream& err);
// Branches and items below the root, or below the branch.
int Browse(const platform::Registry& registry, const std::string& prog_id,
           const std::optional<std::string>& branch, std::ostream& out, std::ostream& err);
// One line per item: item, value, quality, time, separated by tabs.
int ReadItems(const platform::Registry& registry, const std::string& prog_id,
              const std::vector<std::string>& items, std::ostream& out, std::ostream& err);
int WriteItem(const platform::Registry& registry, const std::string& prog_id, const std::string& item,
              const std::string& value, std::ostream& out, std::ostream& err);

struct WatchOptions {
    std::chrono::milliseconds rate{1000};
    // Asked about once a second; true ends the watch.
    std::function<bool()> stop_requested;
};

// Subscribes to the items and prints a line for each value the server sends, until the server
// shuts down (its reason is printed), goes away, or a stop is requested.
int Watch(const platform::Registry& registry, const std::string& prog_id,
          const std::vector<std::string>& items, const WatchOptions& options, std::ostream& out,
          std::ostream& err);

}  // namespace opcclient
