#pragma once
// Turns one answer of a meter into the value of one catalogue entry.

#include "trelmo/meter/answer_state.h"
#include "trelmo/meter/exchange_log.h"
#include "trelmo/meter/frame.h"
#include "trelmo/model/catalogue.h"
#include "trelmo/model/meter_record.h"

namespace trelmo {

// Decodes the answer in state.sr to a request for `param` of `meter`, scaled by the meter's ratios
// and divisors (powers in kW when P_S_Q_kVt is on, else in W). Returns the number, an OLE date for
// dates, and 0 for text and group answers, whose values go to New_String_ValueInThread and
// E_peresch[1..8]. Sets state.Alarm when the value is not good: a bad sum (the value is still
// decoded), or an answer that is too short, answers another command or cannot be decoded (the
// value is 0 and the text empty). A wrong command echo reads one more answer through read_more,
// which then becomes state.sr.
double Decode_Answer(const TSET4TMParams& param, const TSET4TM& meter, bool P_S_Q_kVt, AnswerState& state,
                     ExchangeLog& log, const ReadAnswer& read_more);

}  // namespace trelmo
