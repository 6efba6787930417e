/*
 * Saves and reloads meter values as bare lines without names, so a line's meaning comes from its
 * position alone. ReadMeterValues takes the lines in the order Save_Val writes them, and a change
 * to one needs the same change in the other. Values and qualities go straight into the shared
 * tables, which must have their size before loading.
 */
#include "trelmo/model/value_file.h"

#include <algorithm>

#include "platform/textfile/text_file.h"
#include "trelmo/model/record_lines.h"
#include "trelmo/model/table_bounds.h"

namespace trelmo {
namespace {

// A value and its quality live in two tables that are resized separately, so the number must fit
// both.
bool HasTag(const Tables& tables, int32_t tag) {
    return tag >= 0 && static_cast<std::size_t>(tag) < tables.Values.size() &&
           static_cast<std::size_t>(tag) < tables.Tags.size();
}

std::size_t Index(int32_t i) {
    return static_cast<std::size_t>(i);
}

bool ReadMeterValues(LineReader& in, Tables& tables, TSET4TM& meter) {
    bool on_request = false;
    if (!in.Read(on_request))
        return false;
    // The flag from the file, not the meter's present Zapret_Avto_Opros, decides whether parameter
    // lines follow, because it tells how the file was laid out. After a 0 the next line is already
    // the poll time.
    for (int32_t j = 1; on_request && j <= SelectedCount(meter); ++j) {
        int32_t number = 0;
        double value = 0;
        int32_t quality = 0;
        const int32_t tag = meter.Num_Of_Tags_Which_IN_Opros[Index(j)];
        if (!in.Read(number) || !in.Read(value) || !in.Read(quality))
            return false;
        // Checked before anything is stored, so a bad entry leaves its own parameter untouched.
        if (number < 0 || number > kMaxParams || !HasTag(tables, tag))
            return false;
        meter.Numbers_Of_Params_Which_IN_Opros.Set(Index(j), number);
        tables.Values[Index(tag)] = value;
        tables.Tags[Index(tag)].Quality = quality;
    }
    double polled = 0;
    const int32_t tag = meter.date_opros_ch_Tag_OPC;
    if (!in.Read(polled) || !HasTag(tables, tag))
        return false;
    tables.Values[Index(tag)] = polled;
    tables.Tags[Index(tag)].Quality = polled > kNeverPolled ? kQualityGood : kQualityBad;
    return true;
}

}  // namespace

bool Load_Val(Tables& tables, const std::string& path) {
    std::optional<std::vector<std::string>> lines = platform::ReadTextLines(path);
    if (!lines)
        return false;
    LineReader in(std::move(*lines));
    const std::size_t count = MeterCount(tables);
    for (std::size_t i = 1; i <= count; ++i) {
        if (!ReadMeterValues(in, tables, tables.Meters[i]))
            return false;
    }
    return true;
}

bool Save_Val(const Tables& tables, const std::string& path, int* error) {
    // A tag outside the tables still gets its lines, since a missing line would shift all later
    // ones on loading.
    const auto value_at = [&](int32_t tag) { return HasTag(tables, tag) ? tables.Values[Index(tag)] : 0.0; };
    const auto quality_at = [&](int32_t tag) {
        return HasTag(tables, tag) ? tables.Tags[Index(tag)].Quality : kQualityNotRead;
    };
    LineWriter out;
    const std::size_t count = MeterCount(tables);
    for (std::size_t i = 1; i <= count; ++i) {
        const TSET4TM& meter = tables.Meters[i];
        out.Write(meter.Zapret_Avto_Opros);
        for (int32_t j = 1; meter.Zapret_Avto_Opros && j <= SelectedCount(meter); ++j) {
            const int32_t tag = meter.Num_Of_Tags_Which_IN_Opros[Index(j)];
            out.Write(meter.Numbers_Of_Params_Which_IN_Opros[Index(j)]);
            out.Write(value_at(tag));
            out.Write(quality_at(tag));
        }
        out.Write(value_at(meter.date_opros_ch_Tag_OPC));
    }
    const int failure = platform::ReplaceTextLines(path, out.lines());
    if (error != nullptr)
        *error = failure;
    return failure == 0;
}

}  // namespace trelmo
