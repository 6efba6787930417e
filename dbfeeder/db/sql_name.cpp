#include "dbfeeder/db/sql_name.h"

#include <utility>

namespace dbfeeder {
namespace {

bool PlainCharacter(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
           c >= 0x80;
}

}  // namespace

SqlName::SqlName(std::string open, std::string close, bool fold_case)
    : open_(std::move(open)), close_(std::move(close)), fold_case_(fold_case) {}

std::optional<std::string> SqlName::Quote(std::string_view name) const {
    if (name.empty())
        return std::nullopt;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f)
            return std::nullopt;
    if (open_.empty() && close_.empty()) {
        for (unsigned char c : name)
            if (!PlainCharacter(c))
                return std::nullopt;
        return std::string(name);
    }
    // An unmatched closing quote ends the name early; with only an opening quote configured, that
    // one is the end the server looks for.
    const std::string& end = close_.empty() ? open_ : close_;
    if (name.find(end) != std::string_view::npos)
        return std::nullopt;
    std::string inside(name);
    if (fold_case_)
        for (char& c : inside)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
    return open_ + inside + close_;
}

}  // namespace dbfeeder
