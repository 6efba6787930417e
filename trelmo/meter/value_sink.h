#pragma once
// Where a polling thread publishes its values. The program hands each publication to the main
// thread and waits for it (the value bridge); tests record them.

#include <cstdint>
#include <vector>

#include "trelmo/meter/answer_state.h"
#include "trelmo/model/meter_record.h"

namespace trelmo {

// Which thread published: its number and the polling run it was made for. A later run may give the
// same number to a thread serving other meters.
struct PublisherId {
    int32_t thread = 0;
    uint64_t run = 0;
};

// One value of the thread's current meter. The references are the thread's own and stay valid
// until Publish returns.
struct Publication {
    PublisherId from;
    int32_t Tekush_Nomer;  // the meter's slot in the thread
    const TSET4TM* meter;  // the thread's copy in that slot; null when there is none
    int32_t GlobNomerPerem;
    double ValueNew;
    int32_t NomerOf_Tag_OPC_of_Param;
    int32_t selection_index;  // of the parameter in the meter's selection; 0 for "Alarm" and the poll marks
    const AnswerState& answer;
};

// What storing a publication filled besides its own tag.
struct PublishResult {
    // Catalogue numbers a group answer has filled: not requested again in this poll of the meter.
    std::vector<int32_t> filled;
};

class ValueSink {
  public:
    virtual ~ValueSink() = default;
    // Returns when the value is stored.
    virtual PublishResult Publish(const Publication& publication) = 0;
};

}  // namespace trelmo
