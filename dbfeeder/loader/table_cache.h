#pragma once
// What the loader learnt about tables during one scan: which tables exist and which columns they
// have. Only what was seen is kept; a failed statement forgets everything, so the next block asks
// the database again.

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "dbfeeder/core/loader_context.h"

namespace dbfeeder {

class TableCache {
  public:
    explicit TableCache(LoaderContext& context) : context_(context) {}

    // "Table exists" (with its error counting and logging) unless the table was already seen.
    bool Exists(const std::string& table);
    // The columns of an existing table, from the database the first time.
    const std::set<std::string>& Columns(const std::string& table);
    void Column_Added(const std::string& table, const std::string& column);
    // A table the loader has just created exists without asking again.
    void Table_Created(const std::string& table);
    void Forget();
    // Changes whenever something was forgotten, so what was concluded from the cache is redone.
    unsigned Generation() const { return generation_; }

  private:
    LoaderContext& context_;
    std::set<std::string> tables_;                          // lower case
    std::map<std::string, std::set<std::string>> columns_;  // lower case both
    unsigned generation_ = 0;
};

std::string Lower(std::string_view text);
bool Same_Name(std::string_view a, std::string_view b);

// The error a database step raises where its failure ends the cycle.
std::runtime_error Database_Failure(const Database& db);

}  // namespace dbfeeder
