/*
 * Reads a text of one number per line, with the meter list as the guide to its layout. Lines hands
 * out the numbers in order, and Parse_Value_File takes a flag, the parameter triples if the flag
 * is 1, and a date for each meter.
 */
#include "tests/e2e/polling/value_file_reader.h"

#include <cstdlib>
#include <sstream>

namespace e2e {
namespace {

class Lines {
  public:
    explicit Lines(const std::string& text) : in_(text) {}

    std::optional<double> Number() {
        std::string line;
        if (!std::getline(in_, line))
            return std::nullopt;
        // getline cuts only at LF; a CR left here would stop strtod early and fail the check
        // below.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        char* end = nullptr;
        const double number = std::strtod(line.c_str(), &end);
        // Refuses a line with no number, such as an empty one, and a number with text after it,
        // such as "12x".
        if (end == line.c_str() || *end != '\0')
            return std::nullopt;
        return number;
    }

  private:
    std::istringstream in_;
};

}  // namespace

std::optional<std::vector<StoredMeter>> Parse_Value_File(const std::string& text,
                                                         const std::vector<ListedMeter>& meters) {
    Lines lines(text);
    std::vector<StoredMeter> stored;
    for (const ListedMeter& meter : meters) {
        StoredMeter& m = stored.emplace_back();
        const std::optional<double> flag = lines.Number();
        if (!flag)
            return std::nullopt;
        m.on_request = *flag == 1;
        // An on-request meter with three parameters takes 1 + 3 * 3 + 1 = 11 lines, an automatic
        // one just 2.
        for (std::size_t j = 0; m.on_request && j < meter.params.size(); ++j) {
            const std::optional<double> number = lines.Number();
            const std::optional<double> value = lines.Number();
            const std::optional<double> quality = lines.Number();
            if (!number || !value || !quality)
                return std::nullopt;
            m.values.push_back({static_cast<int32_t>(*number), *value, static_cast<int32_t>(*quality)});
        }
        const std::optional<double> date = lines.Number();
        if (!date)
            return std::nullopt;
        m.last_poll = *date;
    }
    return stored;
}

}  // namespace e2e
