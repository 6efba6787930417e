#pragma once
// "SEB_2.val" read back: for each meter polled on request, the catalogue number, last value and
// quality flag of every selected parameter, and for every meter the time of its last poll.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/polling/meter_list_text.h"

namespace e2e {

struct StoredValue {
    int32_t number = 0;
    double value = 0;
    int32_t quality = 0;  // 0 good, 5 not read yet, anything else bad
};

struct StoredMeter {
    bool on_request = false;
    std::vector<StoredValue> values;  // only for meters polled on request
    double last_poll = 0;             // OLE date
};

// The blocks of `meters` in list order; empty when the text does not hold them all.
std::optional<std::vector<StoredMeter>> Parse_Value_File(const std::string& text,
                                                         const std::vector<ListedMeter>& meters);

}  // namespace e2e
