#pragma once
// The value file "SEB_2.val": the last values of meters polled only on request, kept across
// restarts. Per meter, in list order: its Zapret_Avto_Opros (1/0); when 1, for each selected
// parameter the catalogue number, the value and the tag's quality flag; then the time of the last
// good poll. Real numbers are written " 1.50000000000000E+0002".

#include <string>

#include "trelmo/model/tables.h"

namespace trelmo {

inline constexpr char kValueFileName[] = "SEB_2.val";

// A stored poll time at or below this (mid-April 1900) was never set.
inline constexpr double kNeverPolled = 100.22;

// Needs the tag numbers of the loaded list. Stores each value at its tag number in Values, its flag
// as the tag's Quality, and the catalogue number back into the meter's selection list; the date
// item's quality becomes bad when the stored time was never set. Stops silently at the first line
// that is missing or does not hold its value, at a catalogue number outside 0..kMaxParams and at a
// tag number outside Values or the tag table, keeping what it stored before. True when the file
// was read to the end of the meter list.
bool Load_Val(Tables& tables, const std::string& path);

// Writes the file, replacing it atomically. A tag number outside Values or the tag table is written
// as value 0 with the quality "not read yet". False when it could not be written; `error`, when
// given, receives the error number (0 when saved).
bool Save_Val(const Tables& tables, const std::string& path, int* error = nullptr);

}  // namespace trelmo
