#pragma once
// Table and column names taken from files, put into statements between the configured quote
// characters ("Skobochka1", "Skobochka2"). A name that could end the quoting early is refused, and
// with no quote characters configured only letters, digits and "_" pass, so a file can never add
// SQL of its own.

#include <optional>
#include <string>
#include <string_view>

namespace dbfeeder {

class SqlName {
  public:
    // `fold_case`: the name goes in as unquoted SQL folds it (letters A..Z in lower case, as
    // PostgreSQL does), so that the tables stay reachable without quotes.
    SqlName(std::string open, std::string close, bool fold_case = false);

    // The name in quotes, or empty when it is refused: an empty name, one with a control character,
    // one holding the closing quote (or, when the two quotes are the same text, the opening one),
    // or, with no quotes configured, any character other than a letter (any UTF-8 letter beyond
    // ASCII counts), digit or "_".
    std::optional<std::string> Quote(std::string_view name) const;
    bool Accepts(std::string_view name) const { return Quote(name).has_value(); }

  private:
    std::string open_;
    std::string close_;
    bool fold_case_;
};

}  // namespace dbfeeder
