#pragma once
// The operator's edits of the polling groups: groups added and deleted, their times of day and
// their meters. The tables' limits (1000 groups, 100 times, 220 meters) refuse the excess.

#include <cstdint>
#include <string>
#include <vector>

#include "trelmo/model/polling_group.h"

namespace trelmo {

// Appends an empty group; its index, or 0 when the table is full.
int32_t Add_Group(PollingGroups& groups, const std::string& Name);

// Removes group i; the groups after it move up.
void Delete_Group(PollingGroups& groups, int32_t i);

// "hh:nn" with two digits each, as the schedule compares times.
bool Is_Group_Time(const std::string& time);

// Appends a time in the form "hh:nn" unless the group has it already or is full; true when added.
bool Add_Group_Time(TGroup_oprosa& group, const std::string& time);

// Removes time j (1-based); the times after it move up.
void Delete_Group_Time(TGroup_oprosa& group, int32_t j);

// The group's meter names; names beyond the limit are dropped. The slots and threads found at the
// group's last start are forgotten.
void Set_Group_Meters(TGroup_oprosa& group, const std::vector<std::string>& names);

}  // namespace trelmo
