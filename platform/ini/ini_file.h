#pragma once
// Ini files of sections and "key=value" lines, read and written the way the Windows programs did:
// names compare without regard to ASCII case, blanks around keys and values do not count, a value
// in matching quotes loses them, and the first of repeated sections or keys wins. Saving keeps every
// other line (unknown sections and keys, comments, blank lines) in its place.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class IniFile {
  public:
    IniFile() = default;

    // A missing file loads as an empty one; empty when the file exists but cannot be read.
    static std::optional<IniFile> Load(const std::string& path);

    // Booleans are integers: any non-zero one reads true. Missing keys and texts that are not
    // whole decimal integers give the fallback.
    bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t fallback) const;
    std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
    // A time of day "HH:mm:ss" (or "H:m") as seconds since midnight.
    int32_t ReadTime(std::string_view section, std::string_view key, int32_t fallback) const;

    // Booleans are written "1" and "0", times "HH:mm:ss". A line break in a text is written as a
    // blank so that it cannot start a line of its own.
    void WriteBool(std::string_view section, std::string_view key, bool value);
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteTime(std::string_view section, std::string_view key, int32_t seconds);

    // Saves atomically in Windows-1251 with CR LF line ends.
    bool Save(const std::string& path) const;

  private:
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;

    std::vector<std::string> lines_;
};

}  // namespace platform
