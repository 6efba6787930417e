#pragma once
// A generated page in Windows-1251, built line by line with CR LF after every line. Texts that come
// from the tables (names, comments, values read from meters) are escaped, so none of them can turn
// into markup.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace trelmo {

// The Windows-1251 bytes of a UTF-8 text with "&", "<", ">" and the double quote escaped.
std::string Escaped_Cp1251(std::string_view utf8);

class PageText {
  public:
    // Markup written by the program, in UTF-8, as it stands.
    PageText& Markup(std::string_view utf8);
    // A text from the tables, in UTF-8, escaped.
    PageText& Text(std::string_view utf8);
    // Bytes already in Windows-1251 (and escaped where they came from the tables); plain ASCII markup
    // of the rows goes here too, sparing the check for other characters.
    PageText& Encoded(std::string_view cp1251) {
        bytes_ += cp1251;
        return *this;
    }
    PageText& Number(int64_t value);
    // Ends the current line.
    void End_Line() { bytes_ += "\r\n"; }
    // Room for `bytes` more, so a large page is not copied as it grows.
    void Reserve(std::size_t bytes) { bytes_.reserve(bytes_.size() + bytes); }
    // A whole line of markup.
    void Line(std::string_view utf8);

    // The page so far; the builder is left empty.
    std::string Take();

  private:
    std::string bytes_;
};

}  // namespace trelmo
