#pragma once
// The line-per-value layout of the list and value files: each value on its own line, integers in
// decimal, Booleans as 1 and 0, real numbers in the value-file form.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace trelmo {

// Why reading a line file stopped before its end.
enum class LineFault {
    None,
    Ended,       // the file ended while more lines were due
    NotAValue,   // a line did not hold the number due there
    OutOfRange,  // a line held a number outside what it may be
};

// Where reading stopped: the line (counted from 1; for Ended the file's last line, 0 for an empty
// file) and its text.
struct LineStop {
    LineFault fault = LineFault::None;
    std::size_t line = 0;
    std::string text;
};

// Reads one value per line. A read past the end or of a line that does not hold the value fails;
// the loaders then stop and keep what they have. The first failure is remembered as the stop.
class LineReader {
  public:
    explicit LineReader(std::vector<std::string> lines) : lines_(std::move(lines)) {}

    bool Read(std::string& text);  // the whole line, blanks included
    bool Read(int32_t& number);
    bool Read(uint8_t& number);  // 0..255
    bool Read(bool& flag);       // an integer: 1 is true, any other number false
    bool Read(double& number);

    bool AtEnd() const { return next_ >= lines_.size(); }

    // A loader refusing the value last read (OutOfRange), or finding the file too short (Ended).
    // Returns false, so a loader can return it. Only the first stop is kept.
    bool Fail(LineFault fault) { return Fail(fault, next_); }
    // The same for a value read earlier, on line `line`.
    bool Fail(LineFault fault, std::size_t line);
    const LineStop& Stop() const { return stop_; }
    // The number of the line read last (0 before the first).
    std::size_t Line() const { return next_; }

  private:
    const std::string* Next();

    std::vector<std::string> lines_;
    std::size_t next_ = 0;
    LineStop stop_;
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
