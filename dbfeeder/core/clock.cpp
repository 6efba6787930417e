/*
 * Turns the injected clock's reading into local calendar fields by way of an OLE date.
 */
#include "dbfeeder/core/clock.h"

namespace dbfeeder {

platform::DateTime LocalNow(const Clock& clock) {
    return platform::DecodeDateTime(platform::ToOleLocal(clock()));
}

}  // namespace dbfeeder
