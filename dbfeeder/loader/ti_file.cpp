/*
 * Reads and writes the line format of value files: a block is a name, an entry count and a time,
 * followed by three lines per entry. Read_Ti_File reads a single block. TI2 files take two passes:
 * Locate_Ti2_Blocks checks the structure and notes where each block starts, then Read_Ti2_Block
 * parses one block from its span without shared state, so blocks can be read one at a time or on
 * another thread. LineReader turns a premature end into a FileFormatError, and Ti2_Lines is the
 * way back from blocks to lines.
 */
#include "dbfeeder/loader/ti_file.h"

#include <algorithm>

#include "dbfeeder/loader/date_text.h"
#include "dbfeeder/loader/tag_name.h"
#include "platform/numfmt/number_parse.h"
#include "platform/textfile/text_lines.h"

namespace dbfeeder {
namespace {

// The lines of a file, read with the errors the cycle reports for a file that breaks off.
class LineReader {
  public:
    // `line` is the number of lines that precede `bytes` in the file, so that errors inside a
    // later block still count from the start of the file.
    explicit LineReader(std::string_view bytes, std::size_t line = 0) : lines_(bytes), pos_(line) {}

    std::string Next() {
        Count_Line();
        return lines_.Next();
    }
    void Skip() {
        Count_Line();
        lines_.Skip();
    }
    bool Has(std::size_t count) const { return lines_.Has(count); }
    // No more entries than the bytes left could hold (three line ends each).
    std::size_t Most_Entries() const { return lines_.BytesLeft() / 3 + 1; }
    std::size_t BytesLeft() const { return lines_.BytesLeft(); }
    std::size_t Line() const { return pos_; }

  private:
    void Count_Line() {
        // Checked before the line is taken: pos_ is the zero-based index of the wanted line, so a
        // file that ends after five lines reports index 5.
        if (lines_.AtEnd())
            throw FileFormatError("List index out of bounds (" + std::to_string(pos_) + ")");
        ++pos_;
    }

    platform::TextLines lines_;
    std::size_t pos_;
};

platform::DateTime Time(const std::string& text) {
    const std::optional<platform::DateTime> time = Parse_Date_Time_Text(text);
    if (!time)
        throw FileFormatError("'" + text + "' is not a valid date and time");
    return *time;
}

// The three reads must keep this order, as only their position tells the lines apart. The tag may
// come out empty after normalising; the callers deal with that.
TI_Entry Read_Entry(LineReader& reader, const TagQuotes& quotes) {
    TI_Entry entry;
    entry.tag = Normalize_Tag_Name(reader.Next(), quotes.open, quotes.close);
    entry.value = reader.Next();
    entry.read = Read_Value(entry.value);
    entry.third = reader.Next();
    return entry;
}

// Entries with an empty name give way to the last entry, from the end backwards.
void Drop_Empty_Names(TI2_Item& item) {
    std::vector<TI_Entry>& entries = item.block.entries;
    // Going backwards, the entry moved into the gap has already been checked. The order of entries
    // may change: A, "", C, D becomes A, D, C.
    for (std::size_t i = entries.size(); i-- > 0;) {
        if (!entries[i].tag.empty())
            continue;
        entries[i] = entries.back();
        entries.pop_back();
        item.warnings.push_back("Предупреждение: Найдено пустое имя ТИ " + item.block.name);
    }
}

}  // namespace

// Values that are neither NULL nor a number and empty tags are kept as read, without warnings. An
// error throws, so a partly read block is never returned.
TI_Block Read_Ti_File(std::string_view bytes, const TagQuotes& quotes) {
    LineReader reader(bytes);
    TI_Block block;
    block.name = reader.Next();
    const std::string count_text = reader.Next();
    const std::optional<int32_t> count = platform::ParseInteger(count_text);
    if (!count)
        throw FileFormatError("'" + count_text + "' is not a valid integer value");
    if (*count < 0)
        throw FileFormatError("'" + count_text + "' is not a valid entry count");
    block.time = Time(reader.Next());
    for (int32_t i = 0; i < *count; ++i)
        block.entries.push_back(Read_Entry(reader, quotes));
    return block;
}

TI2_Layout Locate_Ti2_Blocks(std::string_view bytes) {
    TI2_Layout layout;
    LineReader reader(bytes);
    // Name, count and time are the least a block can have; a first block with the count 0 needs no
    // more.
    if (!reader.Has(3)) {
        // One or two lines hold no block, but they are somebody's data.
        if (!bytes.empty())
            layout.unreadable = TI2_Unreadable{0, "fewer than three lines"};
        return layout;
    }
    do {
        // Taken before the name is read, so that both a later parse and an unreadable rest begin
        // at the block's first line.
        const TI2_Span span{bytes.size() - reader.BytesLeft(), reader.Line()};
        try {
            // Set before anything after it can fail, so on an error in the count, the time or the
            // entries it names the failing block.
            layout.last_block_name = reader.Next();
            const std::string count_text = reader.Next();
            const std::optional<int32_t> count = platform::ParseInteger(count_text);
            if (!count) {
                layout.bad_count_warning =
                    "Предупреждение: кол-во записей " + layout.last_block_name + " не Integer ";
                throw FileFormatError("'" + count_text + "' is not a valid integer value");
            }
            if (*count < 0)
                throw FileFormatError("'" + count_text + "' is not a valid entry count");
            // Parsed only for its exception; Read_Ti2_Block reads the time again.
            Time(reader.Next());
            // Entries are only skipped here, which proves that the block is complete. The product
            // needs 64 bits: a count of 1000000000 means 3000000000 lines, too many for int32_t.
            for (int64_t line = 0; line < 3 * int64_t{*count}; ++line)
                reader.Skip();
        } catch (const FileFormatError& error) {
            // The blocks located before this one stay in the layout. Where the next block would
            // begin is unknown, so all from this offset on counts as unreadable.
            layout.unreadable = TI2_Unreadable{span.offset, error.what()};
            break;
        }
        // Reached only when the whole block was there, so each span stands for a complete block.
        layout.blocks.push_back(span);
    } while (reader.Has(6));
    // Fewer than six lines left cannot be a block: the file was cut inside its last one.
    const std::string_view rest = bytes.substr(bytes.size() - reader.BytesLeft());
    // After an error the reader stands somewhere inside the failed block, so the offset noted
    // there must not be replaced. A rest of blanks and line ends is no data and is ignored.
    if (!layout.unreadable && rest.find_first_not_of(" \t\r\n") != std::string_view::npos)
        layout.unreadable = TI2_Unreadable{bytes.size() - rest.size(), "the file ends inside a block"};
    return layout;
}

TI2_Item Read_Ti2_Block(std::string_view bytes, const TI2_Span& span, const TagQuotes& quotes) {
    // The view runs to the end of the file, not of the block; only the count below stops the
    // reading.
    LineReader reader(bytes.substr(span.offset), span.line);
    TI2_Item item;
    item.block.name = reader.Next();
    // Locate_Ti2_Blocks makes no span for a count that does not parse, so for its spans the 0 is
    // never used.
    const int32_t count = platform::ParseInteger(reader.Next()).value_or(0);
    const std::string time_text = reader.Next();
    item.block.time = Time(time_text);
    // A count the file cannot hold must not reserve memory for it.
    item.block.entries.reserve(std::min<std::size_t>(std::max(count, 0), reader.Most_Entries()));
    for (int32_t i = 0; i < count; ++i) {
        TI_Entry entry = Read_Entry(reader, quotes);
        // A refused value does not cost the entry: it becomes 0 with a warning. Text and parsed
        // value change together, because Ti2_Lines writes the text while Bound_Value uses the
        // parsed one.
        if (!Passes_Value_Check(entry.read)) {
            std::string warning = "Предупреждение: значение ТИ ";
            warning += entry.tag;
            warning += " не Float " + item.block.name + " \\/ " + time_text;
            item.warnings.push_back(std::move(warning));
            entry.value.assign(1, '0');
            entry.read = {TI_Value::Kind::Number, 0};
        }
        item.block.entries.push_back(std::move(entry));
    }
    // Done after the loop, so the block may end up with fewer entries than its count line said.
    Drop_Empty_Names(item);
    return item;
}

TI2_Contents Read_Ti2_File(std::string_view bytes, const TagQuotes& quotes) {
    TI2_Layout layout = Locate_Ti2_Blocks(bytes);
    // A count that is not an integer is tolerated: the blocks before it are returned with the
    // warning. Other damage throws, and then none of the file's blocks are returned.
    if (layout.unreadable && !layout.bad_count_warning)
        throw FileFormatError(layout.unreadable->reason);
    TI2_Contents contents;
    contents.items.reserve(layout.blocks.size());
    for (const TI2_Span& span : layout.blocks)
        contents.items.push_back(Read_Ti2_Block(bytes, span, quotes));
    contents.bad_count_warning = std::move(layout.bad_count_warning);
    contents.last_block_name = std::move(layout.last_block_name);
    return contents;
}

std::vector<std::string> Ti2_Lines(const std::vector<TI_Block>& blocks) {
    std::vector<std::string> lines;
    for (const TI_Block& block : blocks) {
        lines.push_back(block.name);
        // Counted from the entries now held, not from the count once read, so the lines stay
        // consistent after entries were dropped.
        lines.push_back(std::to_string(block.entries.size()));
        lines.push_back(Format_Date_Time_Text(block.time));
        for (const TI_Entry& entry : block.entries) {
            lines.push_back(entry.tag);
            // The text is written, not the parsed number, so an accepted value keeps its spelling;
            // a replaced one is written as "0".
            lines.push_back(entry.value);
            lines.push_back(entry.third);
        }
    }
    return lines;
}

}  // namespace dbfeeder
