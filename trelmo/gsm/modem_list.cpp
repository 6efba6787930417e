/*
 * Turns the modem table into lines of text and back. Load_Modems reads a count, that many records
 * through ReadModem, then the calling flags; Save_Modems writes the same sequence through
 * WriteModem. Both hold the list's lock while they touch the records, so a polling thread cannot
 * change one halfway.
 */
#include "trelmo/gsm/modem_list.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/numfmt/number_parse.h"
#include "platform/textfile/text_file.h"
#include "trelmo/model/list_read.h"
#include "trelmo/model/record_lines.h"

namespace trelmo {
namespace {

constexpr int kLinesPerModem = 15;

// A number line: a decimal integer after optional blanks; whatever follows a blank after it is
// skipped, as the file was read a number at a time with the rest of its line dropped.
bool ReadNumber(LineReader& in, int32_t& number) {
    std::string line;
    if (!in.Read(line))
        return false;
    const std::string_view text(line);
    // A line of blanks alone has no begin and fails as NotAValue. In "  12 ms" begin is 2 and the
    // next blank is at 4, so "12" is parsed; with no blank after the number the length is huge and
    // substr cuts it at the end of the line.
    const std::size_t begin = text.find_first_not_of(" \t");
    const std::optional<int32_t> value =
        begin == std::string_view::npos
            ? std::nullopt
            : platform::ParseInteger(text.substr(begin, text.find_first_of(" \t", begin) - begin));
    if (!value)
        return in.Fail(LineFault::NotAValue);
    number = *value;
    return true;
}

bool ReadFlag(LineReader& in, bool& flag) {
    int32_t number = 0;
    if (!ReadNumber(in, number))
        return false;
    // Only 1 means true; 2 or -1 is accepted and reads as false.
    flag = number == 1;
    return true;
}

bool ReadModem(LineReader& in, TGSMmodem& m) {
    // The order is the file's layout and must match WriteModem. The && chain stops at the first
    // bad line, with the fields before it already overwritten.
    return in.Read(m.Name) && in.Read(m.ComPort) && ReadNumber(in, m.TypeGSMmodem) &&
           ReadNumber(in, m.NomerPortaMerc228) && in.Read(m.NomerTelefona) &&
           ReadFlag(in, m.Disconnect_after_opros) && ReadNumber(in, m.count_povtor_nabor) &&
           ReadNumber(in, m.Interval_megdu_popitkami) && ReadNumber(in, m.Skorost_Porta_merc228) &&
           ReadFlag(in, m.Type_obmen228) && ReadNumber(in, m.Timeout_propuska_packeta_merc228) &&
           ReadNumber(in, m.Pauza_zavershenija_packeta_merc228) &&
           ReadNumber(in, m.Interval_megdu_sborom_dannih) && in.Read(m.Stroka_inicializacii) &&
           ReadNumber(in, m.Timeout_Wait_otvet_from_GSMmodem);
}

void WriteModem(LineWriter& out, const TGSMmodem& m) {
    out.Write(m.Name);
    out.Write(m.ComPort);
    out.Write(m.TypeGSMmodem);
    out.Write(m.NomerPortaMerc228);
    out.Write(m.NomerTelefona);
    out.Write(m.Disconnect_after_opros);
    out.Write(m.count_povtor_nabor);
    out.Write(m.Interval_megdu_popitkami);
    out.Write(m.Skorost_Porta_merc228);
    out.Write(m.Type_obmen228);
    out.Write(m.Timeout_propuska_packeta_merc228);
    out.Write(m.Pauza_zavershenija_packeta_merc228);
    out.Write(m.Interval_megdu_sborom_dannih);
    out.Write(m.Stroka_inicializacii);
    out.Write(m.Timeout_Wait_otvet_from_GSMmodem);
}

bool ReadModems(LineReader& in, ModemList& list) {
    int32_t count = 0;
    if (!ReadNumber(in, count))
        return false;
    // Tested before anything is stored; it also keeps the indexes below within the kMaxModems + 1
    // records.
    if (count < 0 || count > kMaxModems)
        return in.Fail(LineFault::OutOfRange);
    const std::lock_guard lock(list.lock);
    list.Kol_Modems = count;
    for (int32_t i = 1; i <= count; ++i)
        if (!ReadModem(in, list.Modems[static_cast<std::size_t>(i)]))
            return false;
    // The flags follow the last record, so a file of two modems has 1 + 2 * 15 + 2 = 33 lines.
    for (int32_t i = 1; i <= count; ++i)
        if (!ReadFlag(in, list.Modems[static_cast<std::size_t>(i)].Zvonit_na_neskolko_GSMmodemov))
            return false;
    return true;
}

}  // namespace

ListRead Load_Modems(ModemList& list, const std::string& path) {
    ListRead read;
    if (std::optional<LineReader> in = Open_List(path, read))
        Finish_List(read, *in, ReadModems(*in, list));
    return read;
}

bool Save_Modems(const ModemList& list, const std::string& path, int* error) {
    LineWriter out;
    {
        // Held only while the lines are built, so no polling thread waits for the disk.
        const std::lock_guard lock(list.lock);
        // Keeps the indexes inside the table: a count of 200 saves 140 modems, -1 saves none.
        const int32_t count = std::clamp(list.Kol_Modems, 0, kMaxModems);
        out.Write(count);
        for (int32_t i = 1; i <= count; ++i)
            WriteModem(out, list.Modems[static_cast<std::size_t>(i)]);
        for (int32_t i = 1; i <= count; ++i)
            out.Write(list.Modems[static_cast<std::size_t>(i)].Zvonit_na_neskolko_GSMmodemov);
    }
    const int failure = platform::ReplaceTextLines(path, out.lines());
    if (error != nullptr)
        *error = failure;
    return failure == 0;
}

}  // namespace trelmo
