#include "trelmo/model/meter_list_file.h"

#include <algorithm>
#include <array>
#include <optional>
#include <variant>

#include "platform/textfile/text_file.h"
#include "trelmo/model/list_read.h"
#include "trelmo/model/password_protection.h"
#include "trelmo/model/record_lines.h"
#include "trelmo/model/table_bounds.h"

// Layout of "SEB_2.cfg", one value per line:
//   the meter count n;
//   per meter, the block of kBlock followed by Kol_Params catalogue numbers;
//   then each of kSections in turn, its fields for meter 1, then for meter 2, ... up to meter n.

namespace trelmo {
namespace {

using Field = std::variant<std::string TSET4TM::*, int32_t TSET4TM::*, bool TSET4TM::*, uint8_t TSET4TM::*,
                           std::string TNomerTelefona::*>;

const std::array<Field, 22> kBlock = {
    &TSET4TM::Name,         &TSET4TM::Port,         &TSET4TM::skorost,     &TSET4TM::Adress_SEB_2,
    &TSET4TM::Password,     &TSET4TM::Kol_Params,   &TSET4TM::Ku,          &TSET4TM::Ki,
    &TSET4TM::Delitel_E,    &TSET4TM::Delitel_I,    &TSET4TM::PeriodZasch, &TSET4TM::parity,
    &TSET4TM::Delitel_Psum, &TSET4TM::DTR,          &TSET4TM::Timeout,     &TSET4TM::Delitel_Pabc_Q,
    &TSET4TM::RTS,          &TSET4TM::AutoOpenChan, &TSET4TM::AutoCRC,     &TSET4TM::Persent,
    &TSET4TM::TypeCRC,      &TSET4TM::ReadZachPar,
};

// Fields added to the format over time, each section one or more lines per meter.
const std::vector<std::vector<Field>> kSections = {
    {&TSET4TM::download_Profil_N_2},
    {&TNomerTelefona::NomerTelefona},
    {&TSET4TM::Zapret_Avto_Opros},
    {&TNomerTelefona::Strokainicializacii},
    {&TSET4TM::Rus_Name},
    {&TSET4TM::RTU_TCP, &TSET4TM::PortTCP},
    {&TSET4TM::Virtual_com},
};

const Field kPasswordField = &TSET4TM::Password;
// Kol_Params is the block's sixth line.
constexpr std::size_t kKolParamsLine = 6;

// A meter's record and its telephone data, the two records a field may belong to.
struct Slot {
    TSET4TM& meter;
    TNomerTelefona& phone;
};
struct ConstSlot {
    const TSET4TM& meter;
    const TNomerTelefona& phone;
};

template <typename Record, typename T, typename S>
auto& FieldOf(S slot, T Record::*field) {
    if constexpr (std::is_same_v<Record, TSET4TM>) {
        return slot.meter.*field;
    } else {
        return slot.phone.*field;
    }
}

bool ReadFields(LineReader& in, Slot slot, const auto& fields) {
    for (const Field& field : fields) {
        if (!std::visit([&](auto member) { return in.Read(FieldOf(slot, member)); }, field))
            return false;
    }
    return true;
}

bool InCatalogue(int32_t number) {
    return number >= 0 && number <= kMaxParams;
}

// Reads a meter's block and selection list. Kol_Params ends as the number of catalogue numbers
// actually read, so a record cut short stays consistent.
bool ReadMeter(LineReader& in, Slot slot) {
    TSET4TM& meter = slot.meter;
    const std::size_t kol_params_line = in.Line() + kKolParamsLine;
    bool ok = ReadFields(in, slot, kBlock) && ((meter.Kol_Params >= 0 && meter.Kol_Params <= kMaxParams) ||
                                               in.Fail(LineFault::OutOfRange, kol_params_line));
    const int32_t wanted = ok ? meter.Kol_Params : 0;
    int32_t read = 0;
    while (ok && read < wanted) {
        int32_t number = 0;
        ok = in.Read(number) && (InCatalogue(number) || in.Fail(LineFault::OutOfRange));
        if (ok)
            meter.Numbers_Of_Params_Which_IN_Opros.Set(static_cast<std::size_t>(++read), number);
    }
    meter.Kol_Params = read;
    return ok;
}

// Reads everything into the tables' new meter vectors; false at the first fault.
bool ReadList(LineReader& in, std::vector<TSET4TM>& meters, std::vector<TNomerTelefona>& phones) {
    int32_t count = 0;
    if (!in.Read(count))
        return false;
    if (count < 0 || count > kMaxMeters)
        return in.Fail(LineFault::OutOfRange);
    // A meter exists from its first line on.
    for (int32_t i = 1; i <= count && !in.AtEnd(); ++i) {
        meters.emplace_back();
        phones.emplace_back();
        if (!ReadMeter(in, Slot{meters.back(), phones.back()}))
            return false;
    }
    if (meters.size() - 1 < static_cast<std::size_t>(count))
        return in.Fail(LineFault::Ended);
    for (const auto& section : kSections) {
        for (std::size_t i = 1; i < meters.size(); ++i) {
            if (!ReadFields(in, Slot{meters[i], phones[i]}, section))
                return false;
        }
    }
    return true;
}

// "Com1:".."Com9:", exactly so, are the old names of the first nine serial ports.
void RenameLegacyPort(std::string& port) {
    if (port.size() == 5 && port.compare(0, 3, "Com") == 0 && port[3] >= '1' && port[3] <= '9' &&
        port[4] == ':') {
        port = std::string("\\\\.\\COM") + port[3];
    }
}

// Opens protected passwords; one that cannot be opened becomes five blanks, so the meter is not
// polled with a wrong password, and is counted.
int32_t OpenPasswords(std::vector<TSET4TM>& meters, const std::string& list_path) {
    std::optional<PasswordKey> key;
    bool key_tried = false;  // the key file is read once, at the first protected password
    int32_t lost = 0;
    for (TSET4TM& meter : meters) {
        if (!IsProtectedPassword(meter.Password))
            continue;
        if (!key_tried) {
            key = PasswordKey::Load(PasswordKeyPath(list_path));
            key_tried = true;
        }
        std::optional<std::string> password = key ? key->Unprotect(meter.Password) : std::nullopt;
        if (!password)
            ++lost;
        meter.Password = password.value_or("     ");
    }
    return lost;
}

void WriteField(LineWriter& out, ConstSlot slot, const Field& field) {
    std::visit([&](auto member) { out.Write(FieldOf(slot, member)); }, field);
}

}  // namespace

MeterListLoad Load_Cfg(Tables& tables, const std::string& path) {
    MeterListLoad result;
    if (std::optional<LineReader> in = Open_List(path, result)) {
        std::vector<TSET4TM> meters(1);
        std::vector<TNomerTelefona> phones(1);
        Finish_List(result, *in, ReadList(*in, meters, phones));
        for (TSET4TM& meter : meters)
            RenameLegacyPort(meter.Port);
        result.passwords_lost = OpenPasswords(meters, path);
        const auto count = static_cast<int32_t>(meters.size() - 1);
        tables.Meters = std::move(meters);
        tables.Telefony = std::move(phones);
        tables.Resize_Meters(count);
    }
    // The new list's tags are numbered when polling starts; until then the values of the tags
    // numbered last stay reachable.
    tables.Resize_Values(tables.Tags.size());
    return result;
}

MeterListSave Save_Cfg(const Tables& tables, const std::string& path, int* error) {
    const std::size_t count = MeterCount(tables);
    std::optional<PasswordKey> key;
    if (count > 0) {
        key = PasswordKey::LoadOrCreate(PasswordKeyPath(path));
        if (!key) {
            if (error != nullptr)
                *error = 0;
            return MeterListSave::KeyUnavailable;
        }
    }
    LineWriter out;
    out.Write(static_cast<int32_t>(count));
    for (std::size_t i = 1; i <= count; ++i) {
        TSET4TM meter = tables.Meters[i];
        meter.Kol_Params = SelectedCount(meter);
        for (const Field& field : kBlock) {
            if (field == kPasswordField) {
                out.Write(key->Protect(meter.Password));
            } else {
                WriteField(out, ConstSlot{meter, tables.Telefony[i]}, field);
            }
        }
        for (int32_t j = 1; j <= meter.Kol_Params; ++j) {
            out.Write(meter.Numbers_Of_Params_Which_IN_Opros[static_cast<std::size_t>(j)]);
        }
    }
    for (const auto& section : kSections) {
        for (std::size_t i = 1; i <= count; ++i) {
            for (const Field& field : section)
                WriteField(out, ConstSlot{tables.Meters[i], tables.Telefony[i]}, field);
        }
    }
    const int failure = platform::ReplaceTextLines(path, out.lines());
    if (error != nullptr)
        *error = failure;
    return failure == 0 ? MeterListSave::Saved : MeterListSave::WriteFailed;
}

}  // namespace trelmo
