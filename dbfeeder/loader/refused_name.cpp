/*
 * Reports a refused name through the caller's log and stores nothing itself.
 */
#include "dbfeeder/loader/refused_name.h"

namespace dbfeeder {

void Log_Refused_Name(MessageLog& log, const std::string& name) {
    log.Log("Недопустимое имя " + name);
}

}  // namespace dbfeeder
