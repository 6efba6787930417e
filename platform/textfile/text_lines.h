#pragma once
// The lines of a line file's bytes (Windows-1251), handed out one at a time in UTF-8, so a large file
// is never held as a list of lines.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// A line ends at LF, with or without CR before it (a CR at the very end is dropped too); a last
// line without a line end still counts, so empty bytes have no lines.
class TextLines {
  public:
    explicit TextLines(std::string_view bytes) : rest_(bytes) {}

    bool AtEnd() const { return rest_.empty(); }
    // The next line in UTF-8; empty at the end.
    std::string Next();
    // Passes over the next line.
    void Skip() { rest_.remove_prefix(Line_End()); }
    // Whether at least `count` more lines follow.
    bool Has(std::size_t count) const;
    std::size_t BytesLeft() const { return rest_.size(); }

  private:
    // Where the next line ends, past its LF.
    std::size_t Line_End() const;

    std::string_view rest_;
};

}  // namespace platform
