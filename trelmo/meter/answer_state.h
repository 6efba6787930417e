#pragma once
// The polling thread's state that decoding an answer reads and writes; the thread owns it and the
// value bridge reads it when the value is published.

#include <array>
#include <cstdint>
#include <string>

namespace trelmo {

struct AnswerState {
    std::string sr;  // the answer collected by the last read, one char per byte
    bool Alarm = false;
    uint8_t FlagError = 0;  // second character of the last answer that was too short
    std::string New_String_ValueInThread;
    std::array<double, 9> E_peresch{};  // values 1..8 of a group answer; 0 is unused
};

}  // namespace trelmo
