/*
 * Builds and parses gateway packets as byte strings, with no input or output and no shared state.
 * Gateway_Packet and Read_Gateway_Header rely on the same byte layout and must change together.
 * Is_Whole_Gateway_Answer uses the same parser on a partly received answer, so a read can tell
 * when it has everything.
 */
#include "trelmo/gsm/gateway_packet.h"

#include "trelmo/gsm/crc24.h"

namespace trelmo {
namespace {

constexpr std::size_t kCrcSize = 3;
constexpr uint8_t kSpeedMark = 0x10;

// Where char is signed, a byte of 0x80 or more would be negative without the cast and would spoil
// the shifts and ORs built on it.
uint8_t Byte(std::string_view bytes, std::size_t i) {
    return static_cast<uint8_t>(bytes[i]);
}

uint16_t Word(std::string_view bytes, std::size_t i) {
    return static_cast<uint16_t>(Byte(bytes, i) | Byte(bytes, i + 1) << 8);
}

void Append_Word(std::string& out, uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8 & 0xFF);
}

// The bytes are exactly one whole packet, numbered `expected`.
bool Is_One_Packet(std::string_view bytes, uint16_t expected) {
    const std::optional<GatewayHeader> header = Read_Gateway_Header(bytes);
    return header && header->number == expected && bytes.size() == header->length + kGatewayOverhead;
}

}  // namespace

// The high digit gives the unit (ones, tens, hundreds, thousands) and the low digit the count,
// rounded down: 4 gives 0x04, 600 gives 0x26 and 1999 gives 0x31. Negative values give 0.
uint8_t Encode_Time(int32_t v) {
    if (v > 15000)
        return 0x3C;
    if (v >= 1000)
        return static_cast<uint8_t>(0x30 + v / 1000);
    if (v >= 100)
        return static_cast<uint8_t>(0x20 + v / 100);
    if (v >= 10)
        return static_cast<uint8_t>(0x10 + v / 10);
    return static_cast<uint8_t>(v < 0 ? 0 : v);
}

std::string Gateway_Packet(uint16_t number, uint8_t port, std::string_view data) {
    std::string header;
    Append_Word(header, number);
    // Append_Word keeps the low 16 bits, so the data must not exceed 65535 bytes.
    Append_Word(header, static_cast<uint32_t>(data.size()));
    header += static_cast<char>(port);
    const uint32_t crc = Crc24(header);
    std::string packet;
    packet += static_cast<char>(crc & 0xFF);
    packet += static_cast<char>(crc >> 8 & 0xFF);
    packet += static_cast<char>(crc >> 16 & 0xFF);
    packet += header;
    packet += data;
    uint8_t sum = 0;
    for (const char c : data)
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    // The check is the byte sum modulo 256, less one: data bytes 1 and 2 give 2, and empty data
    // gives 0xFF.
    packet += static_cast<char>(static_cast<uint8_t>(sum - 1));
    return packet;
}

std::string Gateway_Setup_Data(const TGSMmodem& modem) {
    std::string data;
    data += static_cast<char>(modem.NomerPortaMerc228);
    // An index of 0 to 11 fits in the low four bits and does not touch the mark: 6 becomes 0x16.
    data += static_cast<char>(modem.Skorost_Porta_merc228 | kSpeedMark);
    data += static_cast<char>(Encode_Time(modem.Timeout_propuska_packeta_merc228));
    data += static_cast<char>(Encode_Time(modem.Pauza_zavershenija_packeta_merc228));
    return data;
}

std::optional<GatewayHeader> Read_Gateway_Header(std::string_view bytes) {
    if (bytes.size() < kGatewayHeaderEnd)
        return std::nullopt;
    const uint32_t crc = Byte(bytes, 0) | Byte(bytes, 1) << 8 | Byte(bytes, 2) << 16;
    // Covers number, length and port, bytes 3 to 7. The data lies outside this checksum.
    if (Crc24(bytes.substr(kCrcSize, kGatewayHeaderEnd - kCrcSize)) != crc)
        return std::nullopt;
    return GatewayHeader{Word(bytes, 3), Word(bytes, 5)};
}

uint16_t Gateway_Packet_Number(std::string_view bytes) {
    return bytes.size() < 5 ? 0 : Word(bytes, 3);
}

bool Is_Whole_Gateway_Answer(std::string_view bytes, uint16_t expected) {
    if (Is_One_Packet(bytes, expected))
        return true;
    const std::optional<GatewayHeader> first = Read_Gateway_Header(bytes);
    // Where the first packet ends: a length of 16 gives 25. The first packet's own number is not
    // compared, only that of the packet after it.
    const std::size_t first_end = first ? first->length + kGatewayOverhead : 0;
    return first && bytes.size() > first_end && Is_One_Packet(bytes.substr(first_end), expected);
}

}  // namespace trelmo
