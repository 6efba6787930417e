#pragma once
// A table or column name from a file that cannot be put into a statement safely.

#include <string>

#include "dbfeeder/core/message_log.h"

namespace dbfeeder {

// Logs "Недопустимое имя " + the name; the record that carries it is handled as not stored.
void Log_Refused_Name(MessageLog& log, const std::string& name);

}  // namespace dbfeeder
