#pragma once
// When an answer has fully arrived: the bytes read so far are one whole answer frame. A read that
// asks this ends as soon as the meter has finished instead of waiting out its time-out.

#include <string_view>

namespace trelmo {

// "~", at least the three address characters, the command echo and the two sum digits, and a
// carriage return as the last byte and the only one: answer data are printable, so an earlier
// carriage return means the bytes hold more than one frame.
bool Is_Whole_Answer(std::string_view received);

}  // namespace trelmo
