#pragma once
// The meter list file "SEB_2.cfg": a count line, one block of lines per meter, then per-meter
// sections of the later fields (see meter_list_file.cpp for the layout).

#include <cstdint>
#include <string>

#include "trelmo/model/list_read.h"
#include "trelmo/model/tables.h"

namespace trelmo {

inline constexpr char kMeterListFileName[] = "SEB_2.cfg";

// The largest meter count whose tag numbers still fit the 32-bit tag space; a list claiming more is
// not a meter list.
inline constexpr int32_t kMaxMeters = (INT32_MAX - 3400) / kMaxParams;

struct MeterListLoad : ListRead {
    int32_t passwords_lost = 0;  // protected passwords that could not be opened; they load as five blanks
};

// When the file exists and can be read, it replaces the meter list (Meters and Telefony, Kol_SET4TM + 2
// slots) with what it holds. Reading stops silently at the first line that is missing or does not hold its
// value, keeping the meters read so far; a meter cut short keeps the fields and the selected
// parameters read before the fault. A count outside 0..kMaxMeters, a Kol_Params outside
// 0..kMaxParams and a catalogue number outside 0..kMaxParams are faults too. The port names
// "Com1:".."Com9:" load as "\\.\COM1".."\\.\COM9". Whether or not the file existed, Values and
// StrValues are then sized to the tag table: the loaded meters' tags are numbered when polling
// starts.
MeterListLoad Load_Cfg(Tables& tables, const std::string& path);

enum class MeterListSave {
    Saved,
    KeyUnavailable,  // the password key could be neither read nor created; the file was left as it was
    WriteFailed,     // the file could not be written; it was left as it was
};

// Writes the whole list, passwords protected (password_protection.h), replacing the file atomically.
// The key file beside the list is created on the first save of a list with meters. When given,
// `error` receives the error number of a failed write (0 otherwise).
MeterListSave Save_Cfg(const Tables& tables, const std::string& path, int* error = nullptr);

}  // namespace trelmo
