#pragma once
// What the viewer shows: the table of the profile file last read, its month label and the file.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hourview/table/hour_table.h"

namespace hourview {

class ProfileView {
  public:
    // Reads the lines of a file in UTF-8; empty when it cannot be read.
    using LineReader = std::function<std::optional<std::vector<std::string>>(const std::string& path)>;

    enum class Outcome {
        Shown,       // the file is in the table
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
    bool Reading() const { return reading_; }

  private:
    LineReader reader_;
    HourTable table_;
    std::string month_label_;
    std::string source_;
    bool reading_ = false;
};

}  // namespace hourview
