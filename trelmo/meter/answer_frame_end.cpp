#include "trelmo/meter/answer_frame_end.h"

namespace trelmo {

namespace {
constexpr std::size_t kShortestAnswer = 8;  // "~", three characters, the echo, the sum, CR
}  // namespace

bool Is_Whole_Answer(std::string_view received) {
    return received.size() >= kShortestAnswer && received.front() == '~' &&
           received.find('\r') == received.size() - 1;
}

}  // namespace trelmo
