/*
 * Builds request frames and tests answers, with one sum routine serving both directions. The
 * request functions differ only in the command they give Build_Request, which ends in Close_Frame.
 * An answer goes through Check_Answer first and then Apply_Echo_Test, which may replace it with a
 * second one that is sum-checked in turn. A bad sum is logged and carried along in sum_ok; it does
 * not stop the answer.
 */
#include "trelmo/meter/frame.h"

#include <cstdio>
#include <utility>

#include "platform/codepage/cp1251.h"

namespace trelmo {
namespace {

constexpr std::size_t kEchoPosition = 4;  // the fifth character
constexpr std::size_t kShortestEchoedAnswer = 5;

// The meter's text fields are UTF-8 in memory; on the line they are code page bytes.
std::string Line_Bytes(std::string_view text) {
    return platform::Utf8ToCp1251(text);
}

// Fields are converted before the sum is taken, because the sum must count the bytes that go on
// the line.
std::string Build_Request(const TSET4TM& meter, std::string_view command) {
    std::string text = "#";
    text += Line_Bytes(meter.Adress_SEB_2);
    text += Line_Bytes(meter.Password);
    text += Line_Bytes(command);
    return Close_Frame(text);
}

}  // namespace

std::string ASCII_KS(std::string_view text) {
    unsigned sum = 0;
    for (char c : text)
        sum += static_cast<unsigned char>(c);
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", sum % 256);
    return digits;
}

std::string Close_Frame(std::string_view text) {
    std::string frame(text);
    frame += ASCII_KS(text);
    frame += '\r';
    return frame;
}

bool Check_KS(std::string_view answer) {
    if (answer.size() < 3)
        return false;
    // Rebuilding the frame tests sum and carriage return together; a sum in lower-case digits
    // fails.
    return Close_Frame(answer.substr(0, answer.size() - 3)) == answer;
}

std::string Link_Check_Request(const TSET4TM& meter) {
    return Build_Request(meter, "R");
}

std::string Parameter_Request(const TSET4TM& meter, const TSET4TMParams& param) {
    return Build_Request(meter, param.KodKomandi + param.Simvol_podKomandi);
}

std::string Profile_Record_Request(const TSET4TM& meter, int record) {
    char command[16];
    // Record 7 becomes "?0007".
    std::snprintf(command, sizeof command, "?%04d", record);
    return Build_Request(meter, command);
}

std::string Frame_Text(std::string_view frame) {
    return platform::Cp1251ToUtf8(frame);
}

CheckedAnswer Check_Answer(std::string answer, ExchangeLog& log) {
    const bool sum_ok = Check_KS(answer);
    if (!sum_ok && !answer.empty())
        log.Write_Log_Line(" Ошибка контрольной суммы ");
    return {std::move(answer), sum_ok};
}

std::optional<CheckedAnswer> Apply_Echo_Test(CheckedAnswer answer, std::string_view Komand_in_answer,
                                             const ReadAnswer& read_more, ExchangeLog& log) {
    if (Komand_in_answer.empty() || answer.text.size() < kShortestEchoedAnswer)
        return answer;
    const char echo = answer.text[kEchoPosition];
    // "N" passes for whichever command was sent; otherwise only the first byte of Komand_in_answer
    // is compared.
    if (echo == 'N' || echo == Komand_in_answer.front())
        return answer;
    log.Write_Log_Line(" Принят не тот ответ " + Frame_Text(std::string_view(&echo, 1)) + ". должен быть " +
                       std::string(Komand_in_answer));
    // A missing second answer fails too: the first one answers another request and must not be
    // published as this parameter's value.
    CheckedAnswer second = Check_Answer(read_more(), log);
    if (second.text.size() < kShortestEchoedAnswer) {
        log.Write_Log_Line(" Length(sr) < 5 ");
        return std::nullopt;
    }
    return second;
}

}  // namespace trelmo
