/*
 * Keeps an ini file as its plain text lines and parses them anew on each lookup, with no separate
 * index to hold in step. Reads go through Find, which locates the section and then the key; typed
 * readers convert that text or use the fallback. Typed writers format their value and pass it to
 * WriteString, which changes or adds lines in memory only. Nothing reaches the disk until Save.
 */
#include "platform/ini/ini_file.h"

#include <filesystem>

#include "platform/ascii/ascii_text.h"
#include "platform/datetime/ole_date.h"
#include "platform/numfmt/number_parse.h"
#include "platform/textfile/text_file.h"

namespace platform {
namespace {

constexpr int32_t kSecondsPerDay = 24 * 60 * 60;

// The section name of a "[name]" line.
std::optional<std::string_view> SectionOf(std::string_view line) {
    line = TrimBlanks(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    // Text after the bracket is ignored: "[ Port ] x" gives "Port". The view points into the
    // caller's line.
    return TrimBlanks(line.substr(1, close - 1));
}

// A "key=value" line split at its first "="; comments and other lines are none.
struct Entry {
    std::string_view key;
    std::string_view value;
};

std::optional<Entry> EntryOf(std::string_view line) {
    const std::string_view trimmed = TrimBlanks(line);
    if (trimmed.empty() || trimmed.front() == ';')
        return std::nullopt;
    // Later equals signs belong to the value: "a = b=c" gives key "a" and value "b=c".
    const std::size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    const std::string_view key = TrimBlanks(trimmed.substr(0, equals));
    if (key.empty())
        return std::nullopt;
    return Entry{key, TrimBlanks(trimmed.substr(equals + 1))};
}

std::string_view Unquote(std::string_view value) {
    // The size test keeps a lone quote character from counting as both its opening and closing
    // quote.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// Where a section lies: its header line and the line after its last entry, or nothing.
struct Span {
    std::size_t header;
    std::size_t end;
};

// The end follows the last non-blank line, comments included, not the next header. For "[A]",
// "x=1", "", "[B]" section A has header 0 and end 2, so a key added at the end lands before the
// blank separator line.
std::optional<Span> FindSection(const std::vector<std::string>& lines, std::string_view section) {
    std::optional<Span> span;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto name = SectionOf(lines[i]);
        // This test comes before the match below, so any next header ends the section, even one
        // repeating its name.
        if (span && name)
            break;
        if (span && !TrimBlanks(lines[i]).empty())
            span->end = i + 1;
        if (!span && name && EqualsIgnoringCase(*name, section))
            span = Span{i, i + 1};
    }
    return span;
}

}  // namespace

std::optional<IniFile> IniFile::Load(const std::string& path) {
    IniFile ini;
    if (auto lines = ReadTextLines(path)) {
        ini.lines_ = std::move(*lines);
        return ini;
    }
    std::error_code error;
    // exists returns false both for a missing file and for a failed query; only the error code
    // tells them apart. An unreadable file must not pass as empty, or a later Save could overwrite
    // its content.
    if (!std::filesystem::exists(path, error) && !error)
        return ini;
    return std::nullopt;
}

std::optional<std::string> IniFile::Find(std::string_view section, std::string_view key) const {
    const std::optional<Span> span = FindSection(lines_, section);
    if (!span)
        return std::nullopt;
    for (std::size_t i = span->header + 1; i < span->end; ++i) {
        const auto entry = EntryOf(lines_[i]);
        if (entry && EqualsIgnoringCase(entry->key, key))
            return std::string(Unquote(entry->value));
    }
    return std::nullopt;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
    // The fallback travels as 1 or 0, so a text that is no integer, such as "yes", gives the
    // fallback rather than false.
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, int32_t fallback) const {
    const auto text = Find(section, key);
    return text ? ParseInteger(*text).value_or(fallback) : fallback;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
    return Find(section, key).value_or(std::string(fallback));
}

int32_t IniFile::ReadTime(std::string_view section, std::string_view key, int32_t fallback) const {
    const auto text = Find(section, key);
    return text ? ParseTimeOfDay(*text).value_or(fallback) : fallback;
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteTime(std::string_view section, std::string_view key, int32_t seconds) {
    // The remainder of a negative number is negative in C++, so a day is added and the remainder
    // taken again: -1 becomes 86399, written as 23:59:59, and 86400 becomes 0.
    WriteString(section, key, FormatTimeOfDay((seconds % kSecondsPerDay + kSecondsPerDay) % kSecondsPerDay));
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    std::string text(value);
    for (char& c : text) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    const std::optional<Span> span = FindSection(lines_, section);
    if (!span) {
        // A missing section is added at the end of the file, header first, with the key as its
        // only entry.
        lines_.push_back("[" + std::string(section) + "]");
        lines_.push_back(std::string(key) + "=" + text);
        return;
    }
    for (std::size_t i = span->header + 1; i < span->end; ++i) {
        const auto entry = EntryOf(lines_[i]);
        if (entry && EqualsIgnoringCase(entry->key, key)) {
            // The key keeps the spelling it has in the file. Its view points into the line being
            // replaced, which works because the new text is complete before the assignment.
            lines_[i] = std::string(entry->key) + "=" + text;
            return;
        }
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(span->end), std::string(key) + "=" + text);
}

bool IniFile::Save(const std::string& path) const {
    return WriteTextLines(path, lines_);
}

}  // namespace platform
