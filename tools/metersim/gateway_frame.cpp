/*
 * Builds gateway packets and recognises them at the start of a receive buffer. Both directions
 * share one layout: an 8-byte header that opens with its own CRC, then the data and a closing
 * check byte. ScanGatewayFrame keeps no state, so a caller can repeat it on the same buffer as
 * bytes arrive.
 */
#include "tools/metersim/gateway_frame.h"

namespace metersim {
namespace {

constexpr std::size_t kHeader = 8;

std::uint32_t Crc24(std::string_view bytes) {
    std::uint32_t crc = 0xB704CE;
    for (const unsigned char byte : bytes) {
        crc ^= static_cast<std::uint32_t>(byte) << 16;
        for (int bit = 0; bit < 8; ++bit) {
            crc <<= 1;
            // The polynomial includes bit 24, so the XOR also clears the bit just shifted out.
            if (crc & 0x1000000)
                crc ^= 0x1864CFB;
        }
    }
    return crc & 0xFFFFFF;
}

// Going through an unsigned type keeps bytes from 0x80 up from sign-extending into the combined
// numbers.
std::uint8_t At(std::string_view bytes, std::size_t i) {
    return static_cast<std::uint8_t>(bytes[i]);
}

}  // namespace

std::string BuildGatewayFrame(const GatewayFrame& frame) {
    std::string header;
    header += static_cast<char>(frame.number & 0xFF);
    header += static_cast<char>(frame.number >> 8);
    header += static_cast<char>(frame.data.size() & 0xFF);
    // The length field has 16 bits, so data may hold at most 65535 bytes.
    header += static_cast<char>(frame.data.size() >> 8 & 0xFF);
    header += static_cast<char>(frame.port);
    const std::uint32_t crc = Crc24(header);
    std::string packet{static_cast<char>(crc & 0xFF), static_cast<char>(crc >> 8 & 0xFF),
                       static_cast<char>(crc >> 16)};
    std::uint8_t sum = 0;
    for (const char c : frame.data)
        sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(c));
    // The check byte is the data sum minus one, modulo 256: bytes 1 and 2 give 2, empty data gives
    // 0xFF.
    return packet + header + frame.data + static_cast<char>(static_cast<std::uint8_t>(sum - 1));
}

FrameScan ScanGatewayFrame(std::string_view bytes) {
    FrameScan scan;
    if (bytes.size() < kHeader)
        return scan;
    const std::uint32_t crc = At(bytes, 0) | At(bytes, 1) << 8 | At(bytes, 2) << 16;
    // Checked before the length is used, since a damaged length could leave the scan waiting for
    // bytes that never come.
    if (Crc24(bytes.substr(3, 5)) != crc) {
        scan.state = FrameState::kBad;
        return scan;
    }
    const std::size_t length = At(bytes, 5) | At(bytes, 6) << 8;
    if (bytes.size() < kHeader + length + 1)
        return scan;
    scan.state = FrameState::kWhole;
    scan.frame.number = static_cast<std::uint16_t>(At(bytes, 3) | At(bytes, 4) << 8);
    scan.frame.port = At(bytes, 7);
    scan.frame.data = std::string(bytes.substr(kHeader, length));
    // Bytes beyond this size belong to whatever follows the packet.
    scan.size = kHeader + length + 1;
    return scan;
}

}  // namespace metersim
