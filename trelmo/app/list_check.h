#pragma once
// A list file that was not read whole ("SEB_2.cfg", "SEB_2.gsm", "SEB_2.gr"): its bytes are kept in a
// copy beside it and the operator is told where reading stopped and why, in the log's words and in
// the window's.

#include <optional>
#include <string>

#include "trelmo/model/list_read.h"

namespace trelmo {

// "<path>.bad-YYYYMMDD-HHMMSS" for the local time `now` (an OLE date), with "-2", "-3"... added when
// that name is taken. Holds the bytes as read; none when it could not be written (or the file could
// not be read at all).
std::optional<std::string> Keep_Bad_Copy(const std::string& path, const ListRead& read, double now);

// For the log and standard error: which file, which line and why, and what happens now.
std::string Cut_List_Log_Text(const std::string& file, const ListRead& read,
                              const std::optional<std::string>& copy);
// The same for the operator's message box.
std::string Cut_List_Operator_Text(const std::string& file, const ListRead& read,
                                   const std::optional<std::string>& copy);

}  // namespace trelmo
