#pragma once
// The line-per-value layout of the list and value files: each value on its own line, integers in
// decimal, Booleans as 1 and 0, real numbers in the value-file form.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace trelmo {

// Reads one value per line. A read past the end or of a line that does not hold the value fails;
// the loaders then stop and keep what they have.
class LineReader {
  public:
    explicit LineReader(std::vector<std::string> lines) : lines_(std::move(lines)) {}

    bool Read(std::string& text);  // the whole line, blanks included
    bool Read(int32_t& number);
    bool Read(uint8_t& number);  // 0..255
    bool Read(bool& flag);       // an integer: 1 is true, any other number false
    bool Read(double& number);

    bool AtEnd() const { return next_ >= lines_.size(); }

  private:
    const std::string* Next();

    std::vector<std::string> lines_;
    std::size_t next_ = 0;
};

class LineWriter {
  public:
    void Write(const std::string& text) { lines_.push_back(text); }
    void Write(int32_t number) { lines_.push_back(std::to_string(number)); }
    void Write(uint8_t number) { lines_.push_back(std::to_string(number)); }
    void Write(bool flag) { lines_.push_back(flag ? "1" : "0"); }
    void Write(double number);
    void Write(const char*) = delete;  // would otherwise pick the bool overload

    const std::vector<std::string>& lines() const { return lines_; }

  private:
    std::vector<std::string> lines_;
};

}  // namespace trelmo
