#pragma once
// What the viewer shows: the table of the profile file last read, its month label and the file.

#include <cstddef>
#include <functional>
#include <string>

#include "hourview/table/hour_table.h"

namespace hourview {

class ProfileView {
  public:
    // Hands every line of a file to `each` in UTF-8, one at a time; false when it cannot be read.
    using LineReader = std::function<bool(const std::string& path,
                                          const std::function<void(const std::string& line)>& each)>;

    enum class Outcome {
        Shown,       // the file is in the table
        Empty,       // the file holds no profile lines: the table shows its month without values
        Busy,        // a file is being read: "Table is show"
        Cleared,     // not a file (a folder): the table body is emptied, its size kept
        Ignored,     // a file whose path has no ".txt"
        Unreadable,  // the file could not be read; the table stays as it was
    };

    ProfileView();  // reads files as Windows-1251 lines
    explicit ProfileView(LineReader reader) : reader_(std::move(reader)) {}

    // Selects a node of the folder tree. `captions` is the caption setting, ";"-separated.
    Outcome Select(const std::string& path, const std::string& captions);

    const HourTable& Table() const { return table_; }
    // "mm.yy" from the lines read; the Excel reports shorten it to the month number, and it stays
    // so until a file with data is read.
    std::string& MonthLabel() { return month_label_; }
    // The file the table was read from; empty when the table shows none.
    const std::string& Source() const { return source_; }
    // Lines of that file left out as unreadable: after the header, neither a profile line, nor blank,
    // nor a repeat of the header.
    std::size_t SkippedLines() const { return skipped_lines_; }
    bool Reading() const { return reading_; }

  private:
    LineReader reader_;
    HourTable table_;
    std::string month_label_;
    std::string source_;
    std::size_t skipped_lines_ = 0;
    bool reading_ = false;
};

}  // namespace hourview
