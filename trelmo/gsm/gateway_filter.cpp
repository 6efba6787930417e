#include "trelmo/gsm/gateway_filter.h"

#include <optional>

#include "trelmo/gsm/gateway_packet.h"
#include "trelmo/meter/frame_log.h"

namespace trelmo {
namespace {

constexpr uint16_t kLastPacketNumber = 65000;
// An answer longer than the first packet by more than this holds a second packet.
constexpr std::size_t kSurplusOfOnePacket = 15;

std::string Number(uint32_t n) {
    return std::to_string(n);
}

}  // namespace

GatewayFilter::GatewayFilter(ModemList& list, platform::TimeSource& clock, GsmLogs& logs)
    : list_(list), clock_(clock), logs_(logs) {}

// The range test has to come first: With_Modem throws for a number beyond the table, and record 0
// holds no modem.
bool GatewayFilter::Through_Gateway(int32_t nomer_gsm_modem) {
    return nomer_gsm_modem > 0 && nomer_gsm_modem <= kMaxModems &&
           With_Modem(list_, nomer_gsm_modem,
                      [](const TGSMmodem& m) { return m.TypeGSMmodem == kGatewayMerc228; });
}

std::string GatewayFilter::Wrap(int32_t nomer_gsm_modem, std::string_view data, bool to_gateway_itself) {
    if (!Through_Gateway(nomer_gsm_modem))
        return std::string(data);
    return With_Modem(list_, nomer_gsm_modem, [&](TGSMmodem& m) {
        // The counter runs from 1 to 65000 and then restarts: 64999 is followed by 65000, then by
        // 1. Number 0 is never sent.
        m.Nomer_Packeta =
            m.Nomer_Packeta >= kLastPacketNumber ? 1 : static_cast<uint16_t>(m.Nomer_Packeta + 1);
        const auto port = static_cast<uint8_t>(to_gateway_itself ? kGatewayItself : m.NomerPortaMerc228);
        return Gateway_Packet(m.Nomer_Packeta, port, data);
    });
}

std::string GatewayFilter::Wrap_Packet(int32_t nomer_gsm_modem, std::string_view frame) {
    return Wrap(nomer_gsm_modem, frame, false);
}

std::string GatewayFilter::Wrap_Gateway_Command(int32_t nomer_gsm_modem, std::string_view data) {
    return Wrap(nomer_gsm_modem, data, true);
}

std::string GatewayFilter::Gateway_Setup_Packet(int32_t nomer_gsm_modem) {
    if (nomer_gsm_modem <= 0 || nomer_gsm_modem > kMaxModems)
        return {};
    // The data is built before Wrap is called because Wrap takes the list's lock again and the
    // mutex is not recursive. For a modem of another type Wrap would hand back the bare data, so
    // ModemSession::Dial tests the type first.
    const std::string data =
        With_Modem(list_, nomer_gsm_modem, [](const TGSMmodem& m) { return Gateway_Setup_Data(m); });
    return Wrap_Gateway_Command(nomer_gsm_modem, data);
}

void GatewayFilter::Report(int32_t nomer_gsm_modem, const std::string& text, bool logged) {
    With_Modem(list_, nomer_gsm_modem, [&](TGSMmodem& m) { m.Errors = text; });
    if (logged)
        logs_.Err_Crc_Line(nomer_gsm_modem, " " + text);
}

std::string GatewayFilter::Unwrap_Packet(int32_t nomer_gsm_modem, std::string_view s) {
    if (nomer_gsm_modem <= 0 || nomer_gsm_modem > kMaxModems)
        return std::string(s);
    const double now = clock_.NowLocal();
    const bool gateway = With_Modem(list_, nomer_gsm_modem, [&](TGSMmodem& m) {
        if (s.empty()) {
            m.Errors = "Нет ответа на запрос";
        } else {
            // Set before the packet is checked and for modems of either type.
            // ModemSession::Finish_Pass measures the silence on the line from this time, so a
            // faulty answer counts as a sign of life too.
            m.Last_Time_otvet_OK = now;
            m.Errors = "Идет обмен";
        }
        return m.TypeGSMmodem == kGatewayMerc228;
    });
    if (!gateway)
        return std::string(s);
    // A packet without data is exactly nine bytes long, so nothing this short can carry a meter
    // frame.
    if (s.size() <= kGatewayOverhead)
        return {};

    const std::optional<GatewayHeader> first = Read_Gateway_Header(s);
    if (!first || s.size() < first->length + kGatewayOverhead) {
        Report(nomer_gsm_modem, "Ошибка контрольной суммый CRC24 в пакете N 0 . Пакет: " + Hex_Str(s), true);
        return {};
    }
    uint16_t number = first->number;
    std::string data(s.substr(kGatewayHeaderEnd, s.size() - kGatewayOverhead));

    const std::size_t first_end = first->length + kGatewayOverhead;
    // The limit is counted from the data length, not from the packet's end. With a length of 16
    // the first packet takes 25 bytes, and a read of 32 bytes or more is split.
    if (s.size() > first->length + kSurplusOfOnePacket) {
        logs_.Err_Crc_Line(nomer_gsm_modem,
                           " много байт пришло в пакете N " + Number(number) + " . Пакет: " + Hex_Str(s));
        // The second packet starts where the first really ends, also after a first one without data.
        const std::string_view second = s.substr(first_end);
        const std::optional<GatewayHeader> header = Read_Gateway_Header(second);
        // The second packet must fill the rest of the read exactly; otherwise the first packet's
        // data is given up as well.
        if (!header || second.size() != header->length + kGatewayOverhead) {
            Report(nomer_gsm_modem,
                   "()Ошибка контрольной суммый CRC24 в пакете N " + Number(Gateway_Packet_Number(second)) +
                       " . Пакет: " + Hex_Str(s),
                   true);
            return {};
        }
        // From here on the second packet stands for the whole answer, and the first is dropped as
        // a late one.
        number = header->number;
        data = std::string(second.substr(kGatewayHeaderEnd, header->length));
    }

    const uint16_t sent =
        With_Modem(list_, nomer_gsm_modem, [](const TGSMmodem& m) { return m.Nomer_Packeta; });
    if (number == sent) {
        Report(nomer_gsm_modem, "Успешно получен пакет N " + Number(number), false);
        return data;
    }
    Report(nomer_gsm_modem, "Пришел пакет N" + Number(number) + ", а отправляли " + Number(sent), true);
    // With packet 8 sent and 7 received, the answer belongs to the request before, and the caller
    // gets kLateAnswer instead of an empty text.
    if (sent == number + 1) {
        logs_.Err_Crc_Line(nomer_gsm_modem, " Сейчас ещё раз попробую прочитать ");
        return kLateAnswer;
    }
    return {};
}

}  // namespace trelmo
