/*
 * Edits polling groups in memory, where entries fill slots 1 to the count and slot 0 stays unused.
 * Adding and deleting clamp the stored count to what the vector holds, so slot 0 must exist, and a
 * request they cannot meet changes nothing. Set_Group_Meters instead replaces the whole list.
 */
#include "trelmo/model/group_editing.h"

#include <algorithm>
#include <cctype>

namespace trelmo {
namespace {

std::size_t Index(int32_t i) {
    return static_cast<std::size_t>(i);
}

// Reads two characters without a length check, so Is_Group_Time tests the size first. "23:59"
// passes; "24:00" fails because 24 exceeds 23.
bool Digits(const std::string& text, std::size_t at, int limit) {
    if (!std::isdigit(static_cast<unsigned char>(text[at])) ||
        !std::isdigit(static_cast<unsigned char>(text[at + 1])))
        return false;
    return (text[at] - '0') * 10 + (text[at + 1] - '0') <= limit;
}

}  // namespace

int32_t Add_Group(PollingGroups& groups, const std::string& Name) {
    const int32_t count = std::clamp(groups.Kol_Groups, 0, static_cast<int32_t>(groups.Groups.size()) - 1);
    if (count >= kMaxGroups)
        return 0;
    groups.Groups.resize(Index(count) + 2);
    // A slot past the count may hold an old group, so it is reset before being named.
    groups.Groups[Index(count + 1)] = TGroup_oprosa{};
    groups.Groups[Index(count + 1)].Name = Name;
    groups.Kol_Groups = count + 1;
    return count + 1;
}

void Delete_Group(PollingGroups& groups, int32_t i) {
    const int32_t count = std::clamp(groups.Kol_Groups, 0, static_cast<int32_t>(groups.Groups.size()) - 1);
    if (i < 1 || i > count)
        return;
    groups.Groups.erase(groups.Groups.begin() + i);
    groups.Kol_Groups = count - 1;
}

bool Is_Group_Time(const std::string& time) {
    return time.size() == 5 && time[2] == ':' && Digits(time, 0, 23) && Digits(time, 3, 59);
}

bool Add_Group_Time(TGroup_oprosa& group, const std::string& time) {
    const int32_t count = std::clamp(group.Kol_Times, 0, static_cast<int32_t>(group.Times.size()) - 1);
    const auto begin = group.Times.begin() + 1;
    // The search stops at the count, so text left in later slots is no duplicate.
    if (!Is_Group_Time(time) || count >= kMaxGroupTimes ||
        std::find(begin, begin + count, time) != begin + count)
        return false;
    group.Resize_Times(count + 1);
    group.Times[Index(count + 1)] = time;
    return true;
}

void Delete_Group_Time(TGroup_oprosa& group, int32_t j) {
    const int32_t count = std::clamp(group.Kol_Times, 0, static_cast<int32_t>(group.Times.size()) - 1);
    if (j < 1 || j > count)
        return;
    group.Times.erase(group.Times.begin() + j);
    group.Kol_Times = count - 1;
}

void Set_Group_Meters(TGroup_oprosa& group, const std::vector<std::string>& names) {
    const auto kept = static_cast<int32_t>(std::min(names.size(), Index(kMaxGroupDevices)));
    // Shrinking to slot 0 first brings the device and thread numbers back as 0; a single resize
    // would keep old numbers beside new names.
    group.Resize_DEVs(0);
    group.Resize_DEVs(kept);
    std::copy_n(names.begin(), kept, group.DEVs.begin() + 1);
}

}  // namespace trelmo
