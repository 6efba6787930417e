/*
 * Computes the checksum bit by bit, without a table and without state between calls.
 */
#include "trelmo/gsm/crc24.h"

namespace trelmo {

uint32_t Crc24(std::string_view bytes) {
    constexpr uint32_t kInit = 0xB704CE;
    constexpr uint32_t kPolynomial = 0x1864CFB;
    uint32_t crc = kInit;
    for (const unsigned char byte : bytes) {
        crc ^= static_cast<uint32_t>(byte) << 16;
        for (int bit = 0; bit < 8; ++bit) {
            crc <<= 1;
            // Bit 24 is the bit just shifted out of the register.
            if (crc & 0x1000000)
                crc ^= kPolynomial;
        }
    }
    return crc & 0xFFFFFF;
}

}  // namespace trelmo
