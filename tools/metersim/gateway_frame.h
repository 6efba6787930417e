#pragma once
// Packets of the Mercury-228 GSM gateway as the gateway sees them: CRC-24 (OpenPGP) of the header
// (3 bytes), packet number (2), data length (2), port (1), data, data check (1); numbers least
// significant byte first.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace metersim {

struct GatewayFrame {
    std::uint16_t number = 0;
    std::uint8_t port = 0;
    std::string data;
};

std::string BuildGatewayFrame(const GatewayFrame& frame);

// How far the start of `bytes` holds a packet.
enum class FrameState { kIncomplete, kBad, kWhole };
struct FrameScan {
    FrameState state = FrameState::kIncomplete;
    GatewayFrame frame;
    std::size_t size = 0;  // bytes of the whole packet
};
FrameScan ScanGatewayFrame(std::string_view bytes);

}  // namespace metersim
