/*
 * Recovers the exchanged frames from log text, then picks one meter's commands out of them.
 * Logged_Frames tells the direction of a line by its arrow and has Dumped_Bytes decode the hex
 * after it. Commands_To works on those frames alone and cuts each request at fixed offsets.
 */
#include "tests/e2e/polling/exchange_log_reader.h"

#include <cctype>
#include <sstream>

namespace e2e {
namespace {

constexpr char kSentMark[] = " -> ";
constexpr char kReceivedMark[] = " <- ";
constexpr std::size_t kCommandStart = 9;  // "#", three address characters, five password characters
// Together with the start offset this cuts out the command: a 13-byte request leaves 13 - 9 - 3 =
// 1 byte. Commands_To demands more than 12 bytes first, so the unsigned subtraction cannot wrap.
constexpr std::size_t kSumAndEnd = 3;

bool Is_Hex_Byte(const std::string& token) {
    return token.size() == 2 && std::isxdigit(static_cast<unsigned char>(token[0])) &&
           std::isxdigit(static_cast<unsigned char>(token[1]));
}

// The bytes of a dump "7E 30 ... 0D  text": hex pairs up to the double blank before the text.
std::string Dumped_Bytes(const std::string& dump) {
    std::string bytes;
    std::size_t pos = 0;
    while (pos + 2 <= dump.size()) {
        const std::string token = dump.substr(pos, 2);
        if (!Is_Hex_Byte(token))
            break;
        bytes += static_cast<char>(std::stoi(token, nullptr, 16));
        // Skips the pair and one blank. After the last pair this lands on the second blank, which
        // is no hex digit, so the loop stops there.
        pos += 3;
    }
    return bytes;
}

}  // namespace

std::vector<LoggedFrame> Logged_Frames(const std::string& log_text) {
    std::vector<LoggedFrame> frames;
    std::istringstream in(log_text);
    std::string line;
    while (std::getline(in, line)) {
        for (const bool sent : {true, false}) {
            const std::size_t mark = line.find(sent ? kSentMark : kReceivedMark);
            if (mark != std::string::npos) {
                frames.push_back({sent, Dumped_Bytes(line.substr(mark + 4))});
                break;
            }
        }
    }
    return frames;
}

std::vector<std::string> Commands_To(const std::vector<LoggedFrame>& frames, const std::string& adress) {
    std::vector<std::string> commands;
    for (const LoggedFrame& frame : frames)
        if (frame.sent && frame.bytes.size() > kCommandStart + kSumAndEnd &&
            frame.bytes.compare(1, 3, adress) == 0)
            commands.push_back(
                frame.bytes.substr(kCommandStart, frame.bytes.size() - kCommandStart - kSumAndEnd));
    return commands;
}

}  // namespace e2e
