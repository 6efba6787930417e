/*
 * Turns text lines into typed values and back, one value a line. The Read overloads take their
 * line through Next, which moves a shared position on, so values must be read in the order they
 * were written. A failed Read leaves its argument as it was.
 */
#include "trelmo/model/record_lines.h"

#include "platform/numfmt/number_format.h"
#include "platform/numfmt/number_parse.h"

namespace trelmo {

const std::string* LineReader::Next() {
    return next_ < lines_.size() ? &lines_[next_++] : nullptr;
}

bool LineReader::Read(std::string& text) {
    const std::string* line = Next();
    if (line == nullptr)
        return false;
    text = *line;
    return true;
}

bool LineReader::Read(int32_t& number) {
    // The line is used up even when it does not parse, so a retry would see the next one.
    const std::string* line = Next();
    const auto value = line ? platform::ParseInteger(*line) : std::nullopt;
    if (!value)
        return false;
    number = *value;
    return true;
}

bool LineReader::Read(uint8_t& number) {
    int32_t value = 0;
    // The range is checked before the cast, as 256 would otherwise wrap to 0.
    if (!Read(value) || value < 0 || value > 255)
        return false;
    number = static_cast<uint8_t>(value);
    return true;
}

bool LineReader::Read(bool& flag) {
    int32_t value = 0;
    if (!Read(value))
        return false;
    flag = value == 1;
    return true;
}

bool LineReader::Read(double& number) {
    const std::string* line = Next();
    const auto value = line ? platform::ParseNumber(*line) : std::nullopt;
    if (!value)
        return false;
    number = *value;
    return true;
}

void LineWriter::Write(double number) {
    lines_.push_back(platform::FormatScientific(number));
}

}  // namespace trelmo
