/*
 * Walks the batch once with the open quote character in `quote`, so a semicolon ends a statement
 * only while that is 0.
 */
#include "dbfeeder/db/statement_split.h"

namespace dbfeeder {

std::vector<std::string> SplitStatements(std::string_view batch) {
    std::vector<std::string> statements;
    std::string current;
    char quote = 0;
    const auto finish = [&] {
        // Blanks are only tested for, not trimmed: "A; B" gives "A" and " B".
        if (current.find_first_not_of(" \t\r\n") != std::string::npos)
            statements.push_back(current);
        current.clear();
    };
    for (char c : batch) {
        if (quote) {
            if (c == quote)
                quote = 0;  // a doubled quote closes and reopens: same result
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ';') {
            finish();
            continue;
        }
        current += c;
    }
    // The last statement may lack its semicolon.
    finish();
    return statements;
}

}  // namespace dbfeeder
