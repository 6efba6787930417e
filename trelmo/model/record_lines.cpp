/*
 * Turns text lines into typed values and remembers the first fault. Next moves past a line before
 * its value is checked, so Fail without a line number blames the line just read. When a read
 * fails, the caller's variable keeps its old value.
 */
#include "trelmo/model/record_lines.h"

#include "platform/numfmt/number_format.h"
#include "platform/numfmt/number_parse.h"

namespace trelmo {

const std::string* LineReader::Next() {
    if (next_ < lines_.size())
        return &lines_[next_++];
    Fail(LineFault::Ended);
    return nullptr;
}

bool LineReader::Fail(LineFault fault, std::size_t line) {
    if (stop_.fault != LineFault::None)
        return false;
    stop_.fault = fault;
    stop_.line = fault == LineFault::Ended ? lines_.size() : line;
    if (fault != LineFault::Ended && line > 0 && line <= lines_.size())
        stop_.text = lines_[line - 1];
    return false;
}

bool LineReader::Read(std::string& text) {
    const std::string* line = Next();
    if (line == nullptr)
        return false;
    text = *line;
    return true;
}

bool LineReader::Read(int32_t& number) {
    const std::string* line = Next();
    if (line == nullptr)
        return false;
    const auto value = platform::ParseInteger(*line);
    if (!value)
        return Fail(LineFault::NotAValue);
    number = *value;
    return true;
}

bool LineReader::Read(uint8_t& number) {
    int32_t value = 0;
    if (!Read(value))
        return false;
    // The integer is range-checked before narrowing; a cast alone would turn 256 into 0.
    if (value < 0 || value > 255)
        return Fail(LineFault::OutOfRange);
    number = static_cast<uint8_t>(value);
    return true;
}

bool LineReader::Read(bool& flag) {
    int32_t value = 0;
    if (!Read(value))
        return false;
    // A 2 reads as false without a fault, while text that is no integer fails.
    flag = value == 1;
    return true;
}

bool LineReader::Read(double& number) {
    const std::string* line = Next();
    if (line == nullptr)
        return false;
    const auto value = platform::ParseNumber(*line);
    if (!value)
        return Fail(LineFault::NotAValue);
    number = *value;
    return true;
}

void LineWriter::Write(double number) {
    lines_.push_back(platform::FormatScientific(number));
}

}  // namespace trelmo
