#pragma once
// Journal files ("*.Rg"): one event of the dispatcher's journal for the table named in the file.

#include <string>
#include <vector>

namespace dbfeeder {

struct JournalField {
    std::string column;
    std::string value;
    std::string type;  // "s" text, "i" integer, "d" date and time
};

struct JournalRecord {
    std::string table;
    std::vector<JournalField> fields;
};

// Line 1 table name, line 2 field count, then three lines per field. FileFormatError for a count
// that is not an integer or a file that ends early.
JournalRecord Read_Journal_File(const std::vector<std::string>& lines);

// The value of the last non-empty field of that column name (letter case ignored); empty if none.
std::string Field_Value(const JournalRecord& record, const std::string& column);

}  // namespace dbfeeder
