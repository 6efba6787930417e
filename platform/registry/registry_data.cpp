/*
 * Stores the keys in one flat sorted map and derives the tree from their paths. Lookups use the
 * lower-case path, while Key::path keeps the spelling to show. CreateKey adds missing parents and
 * DeleteKey removes whole subtrees, so the parent of a stored key is stored too. Parse passes what
 * it reads to CreateKey and SetValue, which gives a file the same checks as a caller, and Format
 * writes the map in its order.
 */
#include "platform/registry/registry_data.h"

#include <algorithm>

namespace platform {
namespace {

// Changes only A to Z, so UTF-8 bytes pass through and the length stays the same. SubKeys relies
// on that when it applies an offset from the lower-case path to the original one.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

bool SameName(std::string_view a, std::string_view b) {
    return Lower(a) == Lower(b);
}

// Line breaks have to be escaped because Parse cuts the text at line feeds before it looks at
// quotes.
std::string Quote(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += c;
        }
    }
    return out + '"';
}

// Reads a quoted text at the start of `line` and drops it from there; empty when it is malformed.
std::optional<std::string> Unquote(std::string_view& line) {
    if (line.empty() || line.front() != '"')
        return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            // `line` moves only on success and then starts right after the closing quote, where
            // Parse expects the equals sign or the end.
            line.remove_prefix(i + 1);
            return out;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash at the very end has nothing to escape, so the text is malformed.
        if (++i == line.size())
            return std::nullopt;
        switch (line[i]) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            default:
                out += line[i];
        }
    }
    return std::nullopt;
}

// Cuts off the last name: a\b\c gives a\b, and a single name gives an empty text, which ends the
// loop in CreateKey.
std::string_view ParentOf(std::string_view path) {
    const std::size_t slash = path.rfind('\\');
    return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
}

}  // namespace

bool RegistryData::ValidPath(std::string_view path) {
    if (path.empty() || path.front() == '\\' || path.back() == '\\' || path.find("\\\\") != path.npos)
        return false;
    // Control characters could break the one-line key header. Without the cast, UTF-8 bytes would
    // be negative where char is signed and be refused as well.
    return std::none_of(path.begin(), path.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

RegistryData RegistryData::Parse(std::string_view text) {
    RegistryData data;
    std::string current;  // empty: no valid key header seen
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == text.npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            const std::string_view path = line.substr(1, line.size() - 2);
            // An invalid header clears `current`, so the values below it are dropped instead of
            // landing in the key before it.
            current = data.CreateKey(path) ? std::string(path) : std::string();
            continue;
        }
        if (current.empty())
            continue;
        std::optional<std::string> name;
        if (!line.empty() && line.front() == '@') {
            name = std::string();
            line.remove_prefix(1);
        } else {
            name = Unquote(line);
        }
        if (!name || line.empty() || line.front() != '=')
            continue;
        line.remove_prefix(1);
        const std::optional<std::string> value = Unquote(line);
        // Anything after the closing quote voids the line. When a name occurs twice in a key, the
        // later line wins.
        if (value && line.empty())
            data.SetValue(current, *name, *value);
    }
    return data;
}

std::string RegistryData::Format() const {
    std::string text;
    for (const auto& [lower, key] : keys_) {
        text += '[' + key.path + "]\n";
        // A bare @ stands for the default value; a value really named @ is written in quotes and
        // stays distinct.
        for (const auto& [name, value] : key.values)
            text += (name.empty() ? std::string("@") : Quote(name)) + '=' + Quote(value) + '\n';
    }
    return text;
}

// The pointer refers into the map and holds until that key is erased; adding other keys does not
// move it.
const RegistryData::Key* RegistryData::Find(std::string_view path) const {
    const auto it = keys_.find(Lower(path));
    return it == keys_.end() ? nullptr : &it->second;
}

bool RegistryData::KeyExists(std::string_view path) const {
    return Find(path) != nullptr;
}

bool RegistryData::CreateKey(std::string_view path) {
    if (!ValidPath(path))
        return false;
    // Works upwards and stops at the first key that exists, since its parents must exist too. With
    // CLSID stored, CLSID\{A}\X adds itself, then CLSID\{A}, and stops at CLSID.
    for (std::string_view p = path; !p.empty(); p = ParentOf(p)) {
        const auto [it, added] = keys_.try_emplace(Lower(p));
        if (!added)
            break;
        // A parent created on the way keeps the case of the path that created it.
        it->second.path = std::string(p);
    }
    return true;
}

bool RegistryData::DeleteKey(std::string_view path) {
    const std::string lower = Lower(path);
    if (keys_.erase(lower) == 0)
        return false;
    // Subkeys sort together after the prefix, though not always right after the key itself.
    const std::string prefix = lower + '\\';
    // For example, clsid-old sorts between clsid and clsid\{a}, because "-" comes before "\".
    // Starting at the prefix leaves clsid-old alone.
    const auto first = keys_.lower_bound(prefix);
    auto last = first;
    while (last != keys_.end() && last->first.compare(0, prefix.size(), prefix) == 0)
        ++last;
    keys_.erase(first, last);
    return true;
}

bool RegistryData::SetValue(std::string_view path, std::string_view name, std::string_view data) {
    if (!CreateKey(path))
        return false;
    auto& values = keys_[Lower(path)].values;
    const auto it =
        std::find_if(values.begin(), values.end(), [&](const auto& v) { return SameName(v.first, name); });
    // An existing value keeps its place in the order and the letter case of its name; only the
    // data changes.
    if (it != values.end())
        it->second = std::string(data);
    else
        values.emplace_back(std::string(name), std::string(data));
    return true;
}

std::optional<std::string> RegistryData::GetValue(std::string_view path, std::string_view name) const {
    const Key* key = Find(path);
    if (key == nullptr)
        return std::nullopt;
    for (const auto& [n, v] : key->values)
        if (SameName(n, name))
            return v;
    return std::nullopt;
}

bool RegistryData::DeleteValue(std::string_view path, std::string_view name) {
    const auto it = keys_.find(Lower(path));
    if (it == keys_.end())
        return false;
    auto& values = it->second.values;
    const auto before = values.size();
    std::erase_if(values, [&](const auto& v) { return SameName(v.first, name); });
    return values.size() != before;
}

std::vector<std::string> RegistryData::SubKeys(std::string_view path) const {
    std::vector<std::string> names;
    const std::string prefix = Lower(path) + '\\';
    // Deeper keys share the prefix but have another backslash after it, so they are skipped. No
    // direct subkey is missed by this, as each has an entry of its own.
    for (auto it = keys_.lower_bound(prefix);
         it != keys_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
        if (it->first.find('\\', prefix.size()) == std::string::npos)
            names.push_back(it->second.path.substr(prefix.size()));
    return names;
}

std::vector<std::string> RegistryData::ValueNames(std::string_view path) const {
    std::vector<std::string> names;
    if (const Key* key = Find(path))
        for (const auto& [n, v] : key->values)
            names.push_back(n);
    return names;
}

}  // namespace platform
