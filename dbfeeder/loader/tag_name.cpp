#include "dbfeeder/loader/tag_name.h"

#include <algorithm>
#include <vector>

namespace dbfeeder {
namespace {

// The UTF-8 characters of a text, each as its own byte sequence.
std::vector<std::string_view> Characters(std::string_view text) {
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        while (i + length < text.size() && (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80)
            ++length;
        out.push_back(text.substr(i, length));
        i += length;
    }
    return out;
}

// The characters every tag name loses (a switch: this runs for every entry of a backlog).
bool Dropped(char c) {
    switch (c) {
        case ' ':
        case '\'':
        case '"':
        case '.':
        case ',':
        case '/':
        case ':':
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string Normalize_Tag_Name(std::string name, std::string_view skobochka1, std::string_view skobochka2) {
    // Most names are plain already.
    const auto plain = [&](char c) {
        return c != '-' && !Dropped(c) && skobochka1.find(c) == std::string_view::npos &&
               skobochka2.find(c) == std::string_view::npos;
    };
    if (std::all_of(name.begin(), name.end(), plain))
        return name;
    std::vector<std::string_view> dropped;
    for (std::string_view quote : {skobochka1, skobochka2})
        for (std::string_view c : Characters(quote))
            dropped.push_back(c);
    std::string out;
    out.reserve(name.size());
    for (std::string_view c : Characters(name)) {
        if (c.size() == 1 && Dropped(c[0]))
            continue;
        bool quote = false;
        for (std::string_view q : dropped)
            quote = quote || q == c;
        if (quote)
            continue;
        if (c == "-")
            out += '_';
        else
            out += c;
    }
    return out;
}

}  // namespace dbfeeder
