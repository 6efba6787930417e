#pragma once
// The CRC-24 of OpenPGP that protects a gateway packet's header.

#include <cstdint>
#include <string_view>

namespace trelmo {

// Initial value 0xB704CE, polynomial 0x1864CFB, each byte shifted into the top of the register, no
// final XOR; 24 bits.
uint32_t Crc24(std::string_view bytes);

}  // namespace trelmo
