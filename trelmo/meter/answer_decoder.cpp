#include "trelmo/meter/answer_decoder.h"

#include <optional>
#include <string_view>

#include "platform/datetime/ole_date.h"
#include "trelmo/meter/answer_class.h"
#include "trelmo/meter/answer_number.h"

namespace trelmo {
namespace {

constexpr std::size_t kShortestAnswer = 5;  // "~", three characters, the echo

// Bytes a meter may send for the mode letters: the Latin letter or the letter of the Cyrillic code page.
constexpr char kLetterPe = static_cast<char>(0xD0);  // Р
constexpr char kLetterO = static_cast<char>(0xCE);   // О
constexpr char kLetterEs = static_cast<char>(0xD1);  // С

// Characters are counted from 1, as the answer layouts are written.
char At(std::string_view a, std::size_t position) {
    return a[position - 1];
}

// count characters from position, cut at the end of the answer.
std::string_view Copy(std::string_view a, std::size_t position, std::size_t count) {
    if (position > a.size())
        return {};
    return a.substr(position - 1, count);
}

// The answer without its first k characters and, when more than four remain, without the sum
// and the carriage return.
std::string_view Data(std::string_view a, std::size_t k) {
    std::string_view rest = k < a.size() ? a.substr(k) : std::string_view{};
    if (rest.size() > 4)
        rest.remove_suffix(3);
    return rest;
}

std::string Pair(std::string_view a, std::size_t position) {
    return {At(a, position), At(a, position + 1)};
}

double Number_Pair(std::string_view a, std::size_t position) {
    return Answer_Number(Pair(a, position));
}

// A divisor below one is taken as a misconfigured meter: 0 rather than an infinite value.
double Divide(double value, int32_t divisor) {
    return divisor >= 1 ? value / divisor : 0;
}

double Watts_Unless_Kilowatts(double value, bool P_S_Q_kVt) {
    return P_S_Q_kVt ? value : value * 1000;
}

double Fail(AnswerState& state) {
    state.Alarm = true;
    // The text belongs to whichever parameter was decoded before; it must not be published for this one.
    state.New_String_ValueInThread.clear();
    return 0;
}

// Powers per phase: field 1 total active power, 2..4 phases A..C, 5 total reactive power, 6..8
// phases A..C. Signed fields have a sign slot; a "-" there makes the field six characters long.
void Decode_Powers(std::string_view a, const TSET4TM& meter, bool P_S_Q_kVt, AnswerState& state) {
    const std::string_view x = Data(a, 6);
    auto signed_field = [&](std::size_t position) {
        return position <= x.size() && At(x, position) == '-' ? Copy(x, position, 6)
                                                              : Copy(x, position + 1, 5);
    };
    const std::string_view fields[] = {Copy(x, 1, 5),  signed_field(6),  signed_field(12), signed_field(18),
                                       Copy(x, 24, 5), signed_field(29), signed_field(35), signed_field(41)};
    for (std::size_t k = 1; k <= 8; ++k) {
        const double value = meter.Ki * Answer_Number(fields[k - 1]) * meter.Ku;
        state.E_peresch[k] = Watts_Unless_Kilowatts(Divide(value, meter.Delitel_Pabc_Q), P_S_Q_kVt);
    }
}

// Currents and voltages of phases A..C, six characters each.
void Decode_Currents_Voltages(std::string_view a, const TSET4TM& meter, AnswerState& state) {
    const std::string_view x = Data(a, 6);
    for (std::size_t k = 1; k <= 6; ++k) {
        const double field = Answer_Number(Copy(x, 6 * (k - 1) + 1, 6));
        state.E_peresch[k] = k <= 3 ? Divide(meter.Ki * field, meter.Delitel_I) : meter.Ku * field / 1000;
    }
}

// hhmmssDDMMYY after the first six characters; 0 when the fields are not a date after 2000.
double Decode_Date(std::string_view a, AnswerState& state) {
    std::string_view h = a.substr(6);
    if (h.size() > 13)
        h.remove_suffix(3);
    if (h.size() < 12)
        return Fail(state);
    auto field = [&](std::size_t position) { return static_cast<int>(Number_Pair(h, position)); };
    platform::DateTime dt;
    dt.hour = field(1);
    dt.minute = field(3);
    dt.second = field(5);
    dt.day = field(7);
    dt.month = field(9);
    dt.year = field(11) + 2000;
    if (dt.year <= 2000)
        return 0;
    return platform::EncodeDateTime(dt).value_or(0);
}

std::string Tariff_Name(char letter) {
    switch (letter) {
        case 'B':
            return "1 тариф";
        case 'F':
            return "2 тариф";
        case 'L':
            return "3 тариф";
        case 'M':
            return "4 тариф";
        default:
            return "";
    }
}

std::string Output_Mode(char letter) {
    switch (letter) {
        case 'T':
            return "режим телеметрии";
        case 'F':
            return "нагрузка отключена";
        case 'P':
        case kLetterPe:
            return "режим поверки";
        case 'O':
        case kLetterO:
            return "нагрузка включена";
        case 'C':
        case kLetterEs:
            return "контроль за мощностью нагрузки";
        default:
            return "";
    }
}

bool Is_Allowed(char letter) {
    return letter == 'O' || letter == kLetterO;
}

// Shortest answer each class can be read from: its length must exceed this; currents and voltages
// need exactly 45.
bool Fits_Class(AnswerClass answer_class, std::size_t n) {
    switch (answer_class) {
        case AnswerClass::Category:
        case AnswerClass::OutputMode:
        case AnswerClass::SingleTariffAllowed:
            return n > 8;
        case AnswerClass::PowerSum:
        case AnswerClass::Limit:
        case AnswerClass::Energy:
        case AnswerClass::SummerWinterSwitch:
            return n > 9;
        case AnswerClass::TimeOfDay:
            return n > 10;
        case AnswerClass::Frequency:
            return n > 11;
        case AnswerClass::DayStartEnergy:
            return n > 14;
        case AnswerClass::TariffZone:
            return n > 15;
        case AnswerClass::ShowsReducedTariff:
        case AnswerClass::ShowsPeakTariff:
        case AnswerClass::ShowsMainTariff:
        case AnswerClass::ShowsPenaltyTariff:
        case AnswerClass::DisplayTime:
            return n > 16;
        case AnswerClass::ShowsTariffSum:
            return n > 17;
        case AnswerClass::DateTime:
        case AnswerClass::ShowsDate:
            return n > 18;
        case AnswerClass::ShowsTime:
            return n > 19;
        case AnswerClass::PhasePowers:
            return n > 46;
        case AnswerClass::CurrentsVoltages:
            return n == 45;
        default:
            return true;
    }
}

double Yes_At(std::string_view a, std::size_t position) {
    return At(a, position) == 'Y' ? 1 : 0;
}

double Decode_By_Class(std::string_view a, const TSET4TMParams& param, const TSET4TM& meter, bool P_S_Q_kVt,
                       AnswerState& state) {
    const AnswerClass answer_class = Answer_Class_Of(param.TypeAnswer);
    if (!Fits_Class(answer_class, a.size()))
        return Fail(state);
    switch (answer_class) {
        case AnswerClass::PowerSum:
            return Watts_Unless_Kilowatts(
                Divide(meter.Ku * Answer_Number(Data(a, 5)) * meter.Ki, meter.Delitel_Psum), P_S_Q_kVt);
        case AnswerClass::Frequency:
            return Answer_Number(Data(a, 6)) / 100;
        case AnswerClass::Limit:
            return meter.Ku * Answer_Number(Data(a, 5)) * meter.Ki;
        case AnswerClass::Energy:
            return Divide(meter.Ku * Answer_Number(Data(a, 5)) * meter.Ki, meter.Delitel_E);
        case AnswerClass::DayStartEnergy:
            return meter.Ku * Answer_Number(Data(a, 9)) * meter.Ki;
        case AnswerClass::PhasePowers:
            Decode_Powers(a, meter, P_S_Q_kVt, state);
            return 0;
        case AnswerClass::CurrentsVoltages:
            Decode_Currents_Voltages(a, meter, state);
            return 0;
        case AnswerClass::DateTime:
            return Decode_Date(a, state);
        case AnswerClass::Category:
            return Number_Pair(a, 6);
        case AnswerClass::TimeOfDay:
            state.New_String_ValueInThread = Frame_Text(Pair(a, 6) + ":" + Pair(a, 8));
            return 0;
        case AnswerClass::TariffZone:
            state.New_String_ValueInThread = Frame_Text(Pair(a, 6) + ":" + Pair(a, 8)) + " длительность " +
                                             Frame_Text(Copy(a, 10, 3)) + " мин. " + Tariff_Name(At(a, 13));
            return 0;
        case AnswerClass::SummerWinterSwitch:
        case AnswerClass::ShowsReducedTariff:
            return Yes_At(a, 6);
        case AnswerClass::ShowsPeakTariff:
            return Yes_At(a, 8);
        case AnswerClass::ShowsMainTariff:
            return Yes_At(a, 10);
        case AnswerClass::ShowsPenaltyTariff:
            return Yes_At(a, 12);
        case AnswerClass::ShowsTariffSum:
            return Yes_At(a, 16);
        case AnswerClass::ShowsDate:
            return Yes_At(a, 17);
        case AnswerClass::ShowsTime:
            return Yes_At(a, 18);
        case AnswerClass::OutputMode:
            state.New_String_ValueInThread = Output_Mode(At(a, 6));
            return 0;
        case AnswerClass::SingleTariffAllowed:
            return Is_Allowed(At(a, 6)) ? 1 : 0;
        case AnswerClass::DisplayTime:
            return Number_Pair(a, 14);
        case AnswerClass::Alarm:  // published from the link check
        default:
            return 0;
    }
}

}  // namespace

double Decode_Answer(const TSET4TMParams& param, const TSET4TM& meter, bool P_S_Q_kVt, AnswerState& state,
                     ExchangeLog& log, const ReadAnswer& read_more) {
    // A failed group answer must not hand on the values of an earlier one.
    state.E_peresch.fill(0);
    CheckedAnswer answer = Check_Answer(state.sr, log);
    state.Alarm = !answer.sum_ok;
    if (answer.text.size() < kShortestAnswer) {
        if (answer.text.size() >= 3)
            state.FlagError = static_cast<uint8_t>(answer.text[1]);
        return Fail(state);
    }
    const ReadAnswer read_into_sr = [&] {
        state.sr = read_more();
        return state.sr;
    };
    std::optional<CheckedAnswer> echoed =
        Apply_Echo_Test(std::move(answer), param.Komand_in_answer, read_into_sr, log);
    if (!echoed)
        return Fail(state);
    state.Alarm = !echoed->sum_ok;
    return Decode_By_Class(echoed->text, param, meter, P_S_Q_kVt, state);
}

}  // namespace trelmo
