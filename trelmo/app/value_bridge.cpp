#include "trelmo/app/value_bridge.h"

#include <cstdio>

#include "platform/datetime/ole_date.h"
#include "platform/numfmt/number_format.h"
#include "trelmo/meter/answer_class.h"
#include "trelmo/model/table_bounds.h"

namespace trelmo {
namespace {

// Catalogue numbers from here on are modem call-state items, not catalogue entries.
constexpr int32_t kFirstCallStateItem = 700;
constexpr int kGroupAnswerValues = 8;
constexpr int kFirstGroupLink = 3;  // SsilkiNaDrugie position of answer value 1

enum GridColumn {
    kValueColumn = 3,
    kStatusColumn = 4,
    kMarkerColumn = 5,
    kFlagColumn = 6,
    kAnswerColumn = 7
};

std::size_t Index(int32_t i) {
    return static_cast<std::size_t>(i);
}

bool Has_Tag(const Tables& tables, int32_t tag) {
    return tag > 0 && Index(tag) < tables.Values.size() && Index(tag) < tables.StrValues.size() &&
           Index(tag) < tables.Tags.size();
}

int32_t Quality_From(const AnswerState& answer) {
    return answer.Alarm ? kQualityBad : kQualityGood;
}

std::string Hex_Byte(unsigned value) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
    return text;
}

std::string Hex_Dump(const std::string& answer) {
    std::string dump;
    for (const char c : answer)
        dump += Hex_Byte(static_cast<unsigned char>(c)) + " ";
    return dump;
}

const char* Status_Text(int32_t quality) {
    return quality == kQualityGood ? "Good" : "Bad";
}

// The tag number the thread's copy of the meter holds for catalogue number L: the last selection
// index naming L wins; 0 when L is not selected.
int32_t Tag_Of(const TSET4TM& copy, int32_t L) {
    int32_t tag = 0;
    for (int32_t j = 1; j <= SelectedCount(copy); ++j)
        if (copy.Numbers_Of_Params_Which_IN_Opros[Index(j)] == L)
            tag = copy.Num_Of_Tags_Which_IN_Opros[Index(j)];
    return tag;
}

// A group answer fills every selected parameter of the meter that one of its values is linked to,
// and lists it filled so the thread does not request it again in this pass.
void Spread_Group_Answer(const BridgeTarget& target, const AnswerState& answer, const TSET4TM& copy,
                         int32_t m, const TSET4TMParams& entry, PublishResult& result) {
    Tables& tables = target.tables;
    if (m < 1 || Index(m) > MeterCount(tables))
        return;
    const TSET4TM& meter = tables.Meters[Index(m)];
    for (int32_t j = 1; j <= SelectedCount(meter); ++j) {
        for (int k = 1; k <= kGroupAnswerValues; ++k) {
            const int32_t L = entry.SsilkiNaDrugie[Index(k + kFirstGroupLink - 1)];
            // 0 and -1 link nothing.
            if (L <= 0 || L > kMaxParams || L != meter.Numbers_Of_Params_Which_IN_Opros[Index(j)])
                continue;
            const int32_t u = Tag_Of(copy, L);
            if (!Has_Tag(tables, u))
                continue;
            tables.Values[Index(u)] = answer.E_peresch[Index(k)];
            result.filled.push_back(L);
            tables.Tags[Index(u)].Quality = Quality_From(answer);
            if (!target.Params[L].Name.empty() && m == target.grid.Selected_Meter()) {
                GridWriter& grid = target.grid;
                grid.Set_Cell(kValueColumn, j + 1, platform::FormatFixed(tables.Values[Index(u)], 4));
                grid.Set_Cell(kStatusColumn, j + 1, Status_Text(tables.Tags[Index(u)].Quality));
                grid.Set_Cell(kFlagColumn, j + 1, Hex_Byte(answer.FlagError));
                grid.Set_Cell(kAnswerColumn, j + 1, Hex_Dump(answer.sr));
            }
        }
    }
}

std::string Value_Text(const Tables& tables, int32_t t, uint16_t vtDataType) {
    switch (vtDataType) {
        case kVtDate:
            return platform::FormatDateTimeText(tables.Values[Index(t)]);
        case kVtBstr:
            return tables.StrValues[Index(t)];
        default:
            return platform::FormatFixed(tables.Values[Index(t)], 2);
    }
}

// The row of the value, with the marker of the row written last.
void Write_Value_Row(const BridgeTarget& target, const Publication& p, int32_t t,
                     const TSET4TMParams& entry) {
    GridWriter& grid = target.grid;
    const int32_t r = p.selection_index + 1;
    grid.Set_Cell(kValueColumn, r, Value_Text(target.tables, t, entry.vtDataType));
    grid.Set_Cell(kStatusColumn, r, Status_Text(target.tables.Tags[Index(t)].Quality));
    grid.Set_Cell(kFlagColumn, r, Hex_Byte(p.answer.FlagError));
    grid.Set_Cell(kMarkerColumn, r, "*");
    grid.Set_Cell(kMarkerColumn, r - 1, "");
    grid.Set_Cell(kMarkerColumn, grid.Row_Count() - 2, "");
}

bool Shown_In_Grid(const TSET4TMParams& entry) {
    return entry.TypeAnswer != 2 && entry.TypeAnswer != 4 && entry.TypeAnswer != 5 && !entry.Name.empty();
}

}  // namespace

PublishResult Out_To_OPC_Main(const BridgeTarget& target, const Publication& p) {
    PublishResult result;
    Tables& tables = target.tables;
    const int32_t G = p.GlobNomerPerem;
    const int32_t t = p.NomerOf_Tag_OPC_of_Param;
    if (!Has_Tag(tables, t) || G < 0)
        return result;
    if (G >= kFirstCallStateItem) {
        // A modem call state: 0 connected, 1 not.
        tables.Values[Index(t)] = p.ValueNew;
        tables.Tags[Index(t)].Quality = kQualityGood;
        return result;
    }
    const TSET4TM empty_copy;
    const TSET4TM& copy = p.meter ? *p.meter : empty_copy;
    const int32_t m = copy.NomerPC;
    const TSET4TMParams& entry = target.Params[G];

    tables.Values[Index(t)] = p.ValueNew;
    if (entry.vtDataType == kVtBstr)
        tables.StrValues[Index(t)] = p.answer.New_String_ValueInThread;
    if (G != 0) {
        tables.Tags[Index(t)].Quality = Quality_From(p.answer);
        if (Is_Group_Answer(entry.TypeAnswer))
            Spread_Group_Answer(target, p.answer, copy, m, entry, result);
    } else {
        // "Alarm" is always of good quality: its value says whether the meter answers.
        tables.Tags[Index(t)].Quality = kQualityGood;
    }
    if (target.grid.Showing() && m >= 1 && m == target.grid.Selected_Meter() && Shown_In_Grid(entry))
        Write_Value_Row(target, p, t, entry);
    return result;
}

}  // namespace trelmo
