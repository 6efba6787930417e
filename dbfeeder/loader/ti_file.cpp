#include "dbfeeder/loader/ti_file.h"

#include <algorithm>

#include "dbfeeder/loader/date_text.h"
#include "dbfeeder/loader/tag_name.h"
#include "platform/numfmt/number_parse.h"

namespace dbfeeder {
namespace {

// The lines of a file, read with the errors the cycle reports for a file that breaks off.
class LineReader {
  public:
    explicit LineReader(const std::vector<std::string>& lines) : lines_(lines) {}

    const std::string& Next() {
        if (pos_ >= lines_.size())
            throw FileFormatError("List index out of bounds (" + std::to_string(pos_) + ")");
        return lines_[pos_++];
    }
    std::size_t Left() const { return lines_.size() - pos_; }

  private:
    const std::vector<std::string>& lines_;
    std::size_t pos_ = 0;
};

platform::DateTime Time(const std::string& text) {
    const std::optional<platform::DateTime> time = Parse_Date_Time_Text(text);
    if (!time)
        throw FileFormatError("'" + text + "' is not a valid date and time");
    return *time;
}

TI_Entry Read_Entry(LineReader& reader, const TagQuotes& quotes) {
    TI_Entry entry;
    entry.tag = Normalize_Tag_Name(reader.Next(), quotes.open, quotes.close);
    entry.value = reader.Next();
    entry.third = reader.Next();
    return entry;
}

// Entries with an empty name give way to the last entry, from the end backwards.
void Drop_Empty_Names(TI2_Item& item) {
    std::vector<TI_Entry>& entries = item.block.entries;
    for (std::size_t i = entries.size(); i-- > 0;) {
        if (!entries[i].tag.empty())
            continue;
        entries[i] = entries.back();
        entries.pop_back();
        item.warnings.push_back("Предупреждение: Найдено пустое имя ТИ " + item.block.name);
    }
}

}  // namespace

TI_Block Read_Ti_File(const std::vector<std::string>& lines, const TagQuotes& quotes) {
    LineReader reader(lines);
    TI_Block block;
    block.name = reader.Next();
    const std::string& count_text = reader.Next();
    const std::optional<int32_t> count = platform::ParseInteger(count_text);
    if (!count)
        throw FileFormatError("'" + count_text + "' is not a valid integer value");
    block.time = Time(reader.Next());
    for (int32_t i = 0; i < *count; ++i)
        block.entries.push_back(Read_Entry(reader, quotes));
    return block;
}

TI2_Contents Read_Ti2_File(const std::vector<std::string>& lines, const TagQuotes& quotes) {
    TI2_Contents contents;
    if (lines.size() < 3)
        return contents;
    LineReader reader(lines);
    do {
        TI2_Item item;
        item.block.name = reader.Next();
        contents.last_block_name = item.block.name;
        const std::optional<int32_t> count = platform::ParseInteger(reader.Next());
        if (!count) {
            contents.bad_count_warning = "Предупреждение: кол-во записей " + item.block.name + " не Integer ";
            break;
        }
        const std::string& time_text = reader.Next();
        item.block.time = Time(time_text);
        // A count the file cannot hold must not reserve memory for it.
        item.block.entries.reserve(std::min<std::size_t>(std::max(*count, 0), reader.Left() / 3));
        for (int32_t i = 0; i < *count; ++i) {
            TI_Entry entry = Read_Entry(reader, quotes);
            if (const std::optional<std::string> value = Checked_Value(entry.value)) {
                entry.value = *value;
            } else {
                std::string warning = "Предупреждение: значение ТИ ";
                warning += entry.tag;
                warning += " не Float " + item.block.name + " \\/ " + time_text;
                item.warnings.push_back(std::move(warning));
                entry.value.assign(1, '0');
            }
            item.block.entries.push_back(std::move(entry));
        }
        Drop_Empty_Names(item);
        contents.items.push_back(std::move(item));
    } while (reader.Left() >= 6);
    return contents;
}

std::vector<std::string> Ti2_Lines(const std::vector<TI_Block>& blocks) {
    std::vector<std::string> lines;
    for (const TI_Block& block : blocks) {
        lines.push_back(block.name);
        lines.push_back(std::to_string(block.entries.size()));
        lines.push_back(Format_Date_Time_Text(block.time));
        for (const TI_Entry& entry : block.entries) {
            lines.push_back(entry.tag);
            lines.push_back(entry.value);
            lines.push_back(entry.third);
        }
    }
    return lines;
}

}  // namespace dbfeeder
