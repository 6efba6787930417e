#pragma once
// Run-time state shared by the cycle and the file handlers.

#include <set>
#include <string>

namespace dbfeeder {

struct LoaderState {
    int err_count = 0;             // ErrCount: consecutive database errors
    bool hold = false;             // a database step failed in this scan: skip creations, retries, deletions
    int insert_count = 0;          // one-minute inserts since the last forced reconnection
    bool back_off = false;         // no connection: the cycle waits 20 seconds instead of Interval
    std::set<std::string> folded;  // tables whose names were brought to lower case (lower case)
};

}  // namespace dbfeeder
