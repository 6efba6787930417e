#pragma once
// The ADO connection string "Key=value;Key=value;...": keys compare without regard to case, blanks
// around keys and values do not count, a value may be quoted with " or ' to hold a ";".

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dbfeeder {

class ConnectionString {
  public:
    static ConnectionString Parse(std::string_view text);

    // Empty when the key is missing.
    std::string Get(std::string_view key) const;
    void Set(std::string_view key, std::string_view value);
    void Remove(std::string_view key);
    std::string Text() const;
    const std::vector<std::pair<std::string, std::string>>& Pairs() const { return pairs_; }

  private:
    std::vector<std::pair<std::string, std::string>> pairs_;
};

// The connection string used when "DB_Put.cfg" is missing: the embedded database in the program
// folder.
inline constexpr const char* kDefaultConnectionString = "Provider=SQLite;Data Source=dbfeeder.sqlite";

}  // namespace dbfeeder
