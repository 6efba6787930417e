#pragma once
// What the OPC UA address space shows of the meter list: one object per meter, one variable per
// tag, as the OPC DA tree has them. Made from the tables on the main thread and compared with the
// plan shown, so the server rebuilds only what a new polling run changed.

#include <cstdint>
#include <string>
#include <vector>

#include "trelmo/model/catalogue.h"
#include "trelmo/model/tables.h"

namespace trelmo {

struct TagPlan {
    int32_t tag = 0;          // the tag number the DA handlers read
    std::string name;         // the DA leaf name
    std::string description;  // the catalogue text
    uint16_t type = kVtR8;    // VT_R8, VT_BSTR, VT_BOOL or VT_DATE
    bool writable = false;    // as the DA server lets clients write it
    std::string units;        // from the catalogue text; empty when it names none
    bool operator==(const TagPlan&) const = default;
};

// The same variable to a client, whichever tag number its value now comes from.
bool Shown_Alike(const TagPlan& a, const TagPlan& b);

struct MeterPlan {
    std::string name;  // the DA branch name, also its item ID
    std::vector<TagPlan> tags;
    bool operator==(const MeterPlan&) const = default;
};

// What the plan is made of, cheap to take every second: names, tag and catalogue numbers, and
// the unit setting the catalogue texts follow. Equal keys make equal plans.
struct PlanKey {
    std::vector<int32_t> numbers;
    std::string names;
    bool P_S_Q_kVt = false;
    bool operator==(const PlanKey&) const = default;
};
PlanKey Plan_Key(const Tables& tables, const Catalogue& catalogue);

// Meters without tag numbers yet (never started polling) are left out. Call with the tables stable.
std::vector<MeterPlan> Plan_Meters(const Tables& tables, const Catalogue& catalogue);

// The unit a catalogue text names in parentheses ("(кВт)"), or empty.
std::string Units_Of(const std::string& description);

}  // namespace trelmo
