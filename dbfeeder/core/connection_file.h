#pragma once
// "DB_Put.cfg": the connection string on the file's first line (Windows-1251). It holds the
// password, so the program writes it readable by its owner only and never logs it.

#include <optional>
#include <string>

namespace dbfeeder {

// Empty when the file does not exist; an existing empty file gives an empty string.
std::optional<std::string> Load_DB_Put(const std::string& path);
// Writes the file with mode 0600 (also when it existed with a wider mode).
bool Save_DB_Put(const std::string& path, const std::string& connection_string);

}  // namespace dbfeeder
