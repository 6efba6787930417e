#pragma once
// Tag names become column names: characters that would break a statement or a name are dropped.

#include <string>
#include <string_view>

namespace dbfeeder {

// Deletes every blank, apostrophe, double quote, point, comma, slash and colon and every character
// of the two identifier quotes, then turns hyphens into underscores. The result may be empty.
std::string Normalize_Tag_Name(std::string name, std::string_view skobochka1, std::string_view skobochka2);

}  // namespace dbfeeder
