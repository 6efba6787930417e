#pragma once
// Polling groups: named sets of meters polled on request at given times of day, and their file
// "SEB_2.gr" (the group count, then per group its name, its times and its meter names, one value a
// line).

#include <cstdint>
#include <string>
#include <vector>

#include "trelmo/model/list_read.h"

namespace trelmo {

inline constexpr char kGroupFileName[] = "SEB_2.gr";

inline constexpr int32_t kMaxGroups = 1000;
inline constexpr int32_t kMaxGroupTimes = 100;
inline constexpr int32_t kMaxGroupDevices = 220;

struct TGroup_oprosa {
    std::string Name;
    // Times of day "hh:nn" in slots 1..Kol_Times; slot 0 is unused.
    std::vector<std::string> Times = std::vector<std::string>(1);
    int32_t Kol_Times = 0;
    // Meter names in slots 1..Kol_DEVs, with the meter slot and thread number found for each at the
    // group's last start (0 before).
    std::vector<std::string> DEVs = std::vector<std::string>(1);
    std::vector<int32_t> DEVs_Nums = std::vector<int32_t>(1);
    std::vector<int32_t> Thread_Nums = std::vector<int32_t>(1);
    int32_t Kol_DEVs = 0;
    int32_t Nom_OPC_Perem = 0;
    int32_t Nom_in_OPC = 0;
    bool Must_opros = false;  // the group's poll is running

    // Set the count and size the slots to match.
    void Resize_Times(int32_t count);
    void Resize_DEVs(int32_t count);
};

struct PollingGroups {
    int32_t Kol_Groups = 0;
    std::vector<TGroup_oprosa> Groups = std::vector<TGroup_oprosa>(1);  // slots 1..Kol_Groups

    // Kol_Groups empty groups.
    void Reset(int32_t count);
};

// When the file exists and its first line is a group count within 0..1000, it replaces the groups:
// Kol_Groups empty groups, filled in order. Reading stops silently at the first line that is
// missing or does not hold its value, and at a count of times or meters below 0 or above the
// table's limits (100, 220); groups not reached stay empty. After a number, the rest of its line
// (following a blank) is skipped. Says whether the file was read to its last group, and where not.
ListRead LoadGroup_From_File(PollingGroups& groups, const std::string& path);

// Writes every group, replacing the file atomically. False when it could not be written; `error`,
// when given, receives the error number (0 when saved).
bool SaveGroup_To_File(const PollingGroups& groups, const std::string& path, int* error = nullptr);

}  // namespace trelmo
