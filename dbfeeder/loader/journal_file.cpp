/*
 * Parses the lines of a journal file into a record and looks up field values in it. Reading past
 * the last line throws FileFormatError, so a record is returned whole or not at all.
 */
#include "dbfeeder/loader/journal_file.h"

#include "dbfeeder/loader/table_cache.h"
#include "dbfeeder/loader/ti_file.h"
#include "platform/numfmt/number_parse.h"

namespace dbfeeder {

JournalRecord Read_Journal_File(const std::vector<std::string>& lines) {
    const auto line = [&lines](std::size_t i) -> const std::string& {
        if (i >= lines.size())
            throw FileFormatError("List index out of bounds (" + std::to_string(i) + ")");
        return lines[i];
    };
    JournalRecord record;
    record.table = line(0);
    const std::optional<int32_t> count = platform::ParseInteger(line(1));
    if (!count)
        throw FileFormatError("'" + line(1) + "' is not a valid integer value");
    if (*count < 0)
        throw FileFormatError("'" + line(1) + "' is not a valid field count");
    for (int32_t i = 0; i < *count; ++i) {
        const std::size_t at = 2 + 3 * static_cast<std::size_t>(i);
        record.fields.push_back({line(at), line(at + 1), line(at + 2)});
    }
    return record;
}

std::string Field_Value(const JournalRecord& record, const std::string& column) {
    std::string value;
    // Runs to the end without stopping, so a later non-empty duplicate wins and a later empty one
    // changes nothing.
    for (const JournalField& field : record.fields)
        if (Same_Name(field.column, column) && !field.value.empty())
            value = field.value;
    return value;
}

}  // namespace dbfeeder
