#pragma once
// A meter's power profile as downloaded: half-hour records 1..2976 of the current and the
// previous month.

#include <array>
#include <cstdint>

namespace trelmo {

inline constexpr int kProfileRecords = 2976;
inline constexpr int kRecordsPerMonth = kProfileRecords / 2;  // odd months first, then even months

struct ProfileRecords {
    // Six and four hexadecimal digits times Ki times Ku: 64 bits, because 32 overflow once Ki * Ku
    // exceeds 128 (0xFFFFFF * 128 is just below 2^31).
    std::array<int64_t, kProfileRecords + 1> Profil_E{};
    std::array<int64_t, kProfileRecords + 1> Profil_P{};
    // The record's answer passed its sum check; index 0 is unused.
    std::array<bool, kProfileRecords + 1> Profil_Good{};
};

}  // namespace trelmo
