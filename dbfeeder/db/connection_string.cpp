#include "dbfeeder/db/connection_string.h"

#include <algorithm>

#include "platform/ascii/ascii_text.h"

namespace dbfeeder {
namespace {

std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// A value that holds ";" or starts with a quote is written in quotes; a quote inside is doubled.
std::string QuoteValue(const std::string& value) {
    // A quote anywhere, or a blank at either end, also calls for quotes: a"b;c is written as
    // "a""b;c".
    if (value.find_first_of(";\"'") == std::string::npos && Trim(value) == value)
        return value;
    std::string out = "\"";
    for (char c : value) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

}  // namespace

ConnectionString ConnectionString::Parse(std::string_view text) {
    ConnectionString result;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t eq = text.find('=', pos);
        const std::size_t semi = text.find(';', pos);
        // In "abc;Key=1" the ";" at 3 comes before the "=" at 7, so reading goes on at 4 and Key
        // is still found.
        if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
            // A part without "=" carries nothing.
            if (semi == std::string_view::npos)
                break;
            pos = semi + 1;
            continue;
        }
        std::string key = Trim(text.substr(pos, eq - pos));
        pos = eq + 1;
        // The blanks go first so that a quote after them is seen as an opening one. An unquoted
        // value is trimmed below.
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
        std::string value;
        if (pos < text.size() && (text[pos] == '"' || text[pos] == '\'')) {
            const char quote = text[pos++];
            // A quote that is not closed takes the rest of the text, any ";" included, into the
            // value.
            while (pos < text.size()) {
                if (text[pos] == quote) {
                    // A doubled quote stands for one and does not end the value: 'it''s' gives
                    // it's. The other kind of quote is taken as it is.
                    if (pos + 1 < text.size() && text[pos + 1] == quote) {
                        value += quote;
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                value += text[pos++];
            }
            // Whatever stands between the closing quote and the next ";" is dropped.
            const std::size_t end = text.find(';', pos);
            pos = end == std::string_view::npos ? text.size() : end + 1;
        } else {
            const std::size_t end = text.find(';', pos);
            value =
                Trim(text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
            pos = end == std::string_view::npos ? text.size() : end + 1;
        }
        // A pair with a blank key is dropped: "=5;A=1" leaves only A.
        if (!key.empty())
            result.Set(key, value);
    }
    return result;
}

std::string ConnectionString::Get(std::string_view key) const {
    for (const auto& [k, v] : pairs_)
        if (platform::EqualsIgnoringCase(k, key))
            return v;
    return {};
}

void ConnectionString::Set(std::string_view key, std::string_view value) {
    for (auto& [k, v] : pairs_)
        if (platform::EqualsIgnoringCase(k, key)) {
            v = std::string(value);
            return;
        }
    pairs_.emplace_back(std::string(key), std::string(value));
}

void ConnectionString::Remove(std::string_view key) {
    std::erase_if(pairs_, [&](const auto& pair) { return platform::EqualsIgnoringCase(pair.first, key); });
}

std::string ConnectionString::Text() const {
    std::string out;
    for (const auto& [k, v] : pairs_) {
        // The first pair leaves at least "=" in the text, so the second and later ones get their
        // separator.
        if (!out.empty())
            out += ';';
        out += k + '=' + QuoteValue(v);
    }
    return out;
}

}  // namespace dbfeeder
