#pragma once
// Reading value files: a "*.ti" file holds one block, a "*.TI2" file (hand-off or retry file) a
// sequence of blocks. A file that does not read to its end raises FileFormatError, which ends the
// cycle; the file then stays for the next one.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dbfeeder/loader/ti_block.h"

namespace dbfeeder {

class FileFormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The identifier quotes, whose characters tag names lose.
struct TagQuotes {
    std::string open;
    std::string close;
};

// Both readers take the file's bytes (Windows-1251 line file).

// Line 1 block name, line 2 entry count, line 3 time, then three lines per entry; tag names are
// normalised, values taken as they stand. FileFormatError when the file does not read.
TI_Block Read_Ti_File(std::string_view bytes, const TagQuotes& quotes);

struct TI2_Item {
    TI_Block block;
    // The warnings met while reading the block (values that are not numbers, empty tag names), to
    // be logged when the block is handled.
    std::vector<std::string> warnings;
};

struct TI2_Contents {
    std::vector<TI2_Item> items;
    // Set when reading stopped at an entry count that is not an integer: the warning to log after
    // the items; the rest of the file is unreadable.
    std::optional<std::string> bad_count_warning;
    // The name of the last block read, for the messages about the file.
    std::string last_block_name;
};

// Where a block of a "*.TI2" file starts.
struct TI2_Span {
    std::size_t offset;  // of its first line in the file's bytes
    std::size_t line;    // the index of that line, for the messages
};

// The part of a file from its first block that does not read (a count that is no integer or is
// negative, a time that does not parse, a file that ends inside a block) to its end.
struct TI2_Unreadable {
    std::size_t offset;
    std::string reason;
};

struct TI2_Layout {
    std::vector<TI2_Span> blocks;
    // As in TI2_Contents.
    std::optional<std::string> bad_count_warning;
    std::string last_block_name;
    std::optional<TI2_Unreadable> unreadable;
};

// Finds the whole blocks of a file up to the first one that does not read, before anything is
// stored. The blocks found then read without fail.
TI2_Layout Locate_Ti2_Blocks(std::string_view bytes);
TI2_Item Read_Ti2_Block(std::string_view bytes, const TI2_Span& span, const TagQuotes& quotes);

// The whole file: located, then every block read; FileFormatError when a part does not read.
TI2_Contents Read_Ti2_File(std::string_view bytes, const TagQuotes& quotes);

// The blocks in the layout of a hand-off file, the time in the system's short date and long time.
std::vector<std::string> Ti2_Lines(const std::vector<TI_Block>& blocks);

}  // namespace dbfeeder
