/*
 * Answers questions about tables and columns from memory and asks the database only for what it
 * has not seen yet. Keys pass through Lower first, so lookups ignore ASCII letter case.
 * Column_Added and Table_Created keep the sets in step with changes the caller reports, and Forget
 * drops them.
 */
#include "dbfeeder/loader/table_cache.h"

#include <algorithm>
#include <stdexcept>

namespace dbfeeder {

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
        // Bytes from 0x80 up stay as they are, which keeps UTF-8 sequences whole; letters outside
        // ASCII therefore still differ by case.
        return c < 0x80 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c);
    });
    return out;
}

bool Same_Name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && Lower(a) == Lower(b);
}

std::runtime_error Database_Failure(const Database& db) {
    return std::runtime_error(db.LastError().text);
}

bool TableCache::Exists(const std::string& table) {
    const std::string key = Lower(table);
    if (tables_.count(key))
        return true;
    // A missing table is not remembered, so the next call asks again.
    if (!TableExists(context_, table))
        return false;
    tables_.insert(key);
    return true;
}

const std::set<std::string>& TableCache::Columns(const std::string& table) {
    const std::string key = Lower(table);
    auto found = columns_.find(key);
    if (found == columns_.end()) {
        std::set<std::string> names;
        for (const std::string& column : context_.db.Columns(table))
            names.insert(Lower(column));
        // The caller gets a reference into the map: Column_Added shows through it, and Forget
        // invalidates it.
        found = columns_.emplace(key, std::move(names)).first;
    }
    return found->second;
}

void TableCache::Column_Added(const std::string& table, const std::string& column) {
    // With no set loaded there is nothing to update; a set holding just this column would pass for
    // the full list.
    if (auto found = columns_.find(Lower(table)); found != columns_.end())
        found->second.insert(Lower(column));
}

void TableCache::Table_Created(const std::string& table) {
    tables_.insert(Lower(table));
}

void TableCache::Forget() {
    tables_.clear();
    columns_.clear();
    ++generation_;
}

}  // namespace dbfeeder
