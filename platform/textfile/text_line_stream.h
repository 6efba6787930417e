#pragma once
// The lines of a line file handed out one at a time while the file is read in blocks, so that a large
// file is never held whole.

#include <functional>
#include <string>

namespace platform {

// Hands every line to `each` in UTF-8, by the rules of ReadTextLines. False when the file is missing
// or cannot be read; lines before a read error have been handed out by then.
bool StreamTextLines(const std::string& path, const std::function<void(const std::string& line)>& each);

}  // namespace platform
