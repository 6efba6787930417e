#pragma once
// Frames of the meters' character protocol. Requests are "#", address, password, command, a two-digit
// sum and a carriage return; answers start with "~", carry the command echo in their fifth character
// and end with their own sum and a carriage return. Frames are byte strings: one char per byte.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "trelmo/meter/exchange_log.h"
#include "trelmo/model/catalogue.h"
#include "trelmo/model/meter_record.h"

namespace trelmo {

// The character codes of text added up modulo 256, as two upper-case hexadecimal digits.
std::string ASCII_KS(std::string_view text);

// text, its ASCII_KS and a carriage return.
std::string Close_Frame(std::string_view text);

// True when the answer ends with the sum of everything before it and a carriage return.
bool Check_KS(std::string_view answer);

// Requests to a meter, addressed with its Adress_SEB_2 and Password as stored.
std::string Link_Check_Request(const TSET4TM& meter);
std::string Parameter_Request(const TSET4TM& meter, const TSET4TMParams& param);
// record: 1..2976, sent as four digits.
std::string Profile_Record_Request(const TSET4TM& meter, int record);

// A frame's bytes as UTF-8 text, for logs and text values.
std::string Frame_Text(std::string_view frame);

// Reads one more answer from the channel without sending anything; empty when none came.
using ReadAnswer = std::function<std::string()>;

struct CheckedAnswer {
    std::string text;
    bool sum_ok = false;
};

// Check_KS, logging a bad sum of a non-empty answer.
CheckedAnswer Check_Answer(std::string answer, ExchangeLog& log);

// The command-echo test on an answer of five or more characters. When the echo is neither "N" nor
// the first character of Komand_in_answer, one more answer is read and replaces it (its echo is not
// tested again). Empty when the parameter fails: the replacement is shorter than five characters
// or did not come at all.
std::optional<CheckedAnswer> Apply_Echo_Test(CheckedAnswer answer, std::string_view Komand_in_answer,
                                             const ReadAnswer& read_more, ExchangeLog& log);

}  // namespace trelmo
