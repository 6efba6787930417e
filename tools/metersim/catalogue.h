#pragma once
// The poller's parameter list as the simulator sees it: which request fetches each entry and
// which value of the answer it takes. Used to print what every entry should decode to.

#include <string>
#include <vector>

namespace metersim {

struct CatalogueEntry {
    int number = 0;
    std::string name;
    std::string request;  // command and sub-command
    int answer_class = 0;
    int value_index = 0;  // value of a several-value answer (phase powers, currents, indicator modes)
};

// Entries 1..594 in number order ("Alarm", entry 0, has no request of its own).
const std::vector<CatalogueEntry>& Catalogue();

}  // namespace metersim
