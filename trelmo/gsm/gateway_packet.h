#pragma once
// The packet of a Mercury-228 GSM gateway: CRC-24 of the header (3 bytes), packet number (2), data
// length n (2), gateway port (1), the data (n) and a data check (1); numbers least significant byte
// first. Bytes travel as chars, one per byte.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "trelmo/gsm/modem_list.h"

namespace trelmo {

inline constexpr std::size_t kGatewayHeaderEnd = 8;  // CRC, number, length and port
inline constexpr std::size_t kGatewayOverhead = 9;   // the above and the data check
inline constexpr uint8_t kGatewayItself = 0;         // port of the packets for the gateway itself

// The time code of a gateway setting in milliseconds or character times.
uint8_t Encode_Time(int32_t v);

// A whole packet around `data`.
std::string Gateway_Packet(uint16_t number, uint8_t port, std::string_view data);

// Port, speed index OR 0x10, and the time codes of the packet skip time-out and end-of-packet pause.
std::string Gateway_Setup_Data(const TGSMmodem& modem);

// Number and data length of the packet at the start of `bytes`, when its header CRC checks.
struct GatewayHeader {
    uint16_t number = 0;
    uint16_t length = 0;
};
std::optional<GatewayHeader> Read_Gateway_Header(std::string_view bytes);

// The packet number of `bytes`, read whatever its CRC says (0 when too short to hold one).
uint16_t Gateway_Packet_Number(std::string_view bytes);

// The bytes are a whole answer to packet `expected`: one packet of exactly its length, or a late
// packet followed by such a one. A read may end there instead of waiting out its time-out.
bool Is_Whole_Gateway_Answer(std::string_view bytes, uint16_t expected);

}  // namespace trelmo
