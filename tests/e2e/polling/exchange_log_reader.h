#pragma once
// The exchange log "Thread<n>.txt" read back: the frames sent and received, in order, from the
// hexadecimal dumps of their lines.

#include <string>
#include <vector>

namespace e2e {

struct LoggedFrame {
    bool sent = false;  // a request (" -> "), else an answer (" <- ")
    std::string bytes;
};

std::vector<LoggedFrame> Logged_Frames(const std::string& log_text);

// The commands of the requests sent to the meter with address `adress`, in order ("R", "36",
// "?0001", ...): what stands between the password and the sum.
std::vector<std::string> Commands_To(const std::vector<LoggedFrame>& frames, const std::string& adress);

}  // namespace e2e
