#pragma once
// One entry of the tag table: what the OPC layer and the value bridge know about a tag number.

#include <cstdint>
#include <string>

namespace trelmo {

// Quality flags of a tag: anything but kQualityGood is bad.
inline constexpr int32_t kQualityGood = 0;
inline constexpr int32_t kQualityBad = 1;
inline constexpr int32_t kQualityNotRead = 5;

struct TIndent {
    std::string Name;    // catalogue name of a parameter tag
    std::string NamePC;  // the meter's Name for a parameter tag
    int32_t Quality = kQualityGood;
    int32_t NomerPC = 0;
    int32_t NomerPC_in_thread = 0;
    int32_t Nomer_Th = 0;
    uint16_t Maska = 0;
    uint16_t vtDataType = 0;
};

}  // namespace trelmo
