/*
 * Builds registry paths from category and class GUIDs and edits or queries the RegistryData it is
 * given, without loading or saving it. CategoryKey and LocaleName give registration and lookup of
 * a description the same path and value name. A mark is a subkey written without values, so a
 * class counts as implementing a category as soon as that key exists.
 */
#include "platform/registry/component_categories.h"

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

std::string CategoryKey(const CATID& catid) {
    return "Component Categories\\" + GuidToString(catid);
}

std::string MarksKey(const CLSID& clsid, CategoryMark mark) {
    return "CLSID\\" + GuidToString(clsid) +
           (mark == CategoryMark::Implemented ? "\\Implemented Categories" : "\\Required Categories");
}

std::string LocaleName(LCID locale) {
    char name[16];
    std::snprintf(name, sizeof name, "%x", static_cast<unsigned>(locale));
    return name;
}

// At most `count` characters of UTF-8 text, never cutting a character in two.
std::string_view FirstCharacters(std::string_view text, std::size_t count) {
    std::size_t i = 0;
    for (std::size_t chars = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted, so the loop breaks
        // only at a first byte. With count 1, the three bytes of "éa" stop it at i = 2, which
        // keeps both bytes of "é".
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (chars++ == count)
            break;
    }
    return text.substr(0, i);
}

}  // namespace

LCID UserDefaultLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // The first variable that is set and not empty decides alone: LC_ALL=C gives 0x409 even
        // when LANG is ru_RU.UTF-8.
        if (value == nullptr || *value == '\0')
            continue;
        return std::string_view(value).starts_with("ru") ? 0x419 : 0x409;
    }
    return 0x409;
}

bool RegisterCategory(RegistryData& data, const CATID& catid, LCID locale, std::string_view description) {
    return data.SetValue(CategoryKey(catid), LocaleName(locale),
                         FirstCharacters(description, kMaxCategoryDescription));
}

void UnRegisterCategory(RegistryData& data, const CATID& catid) {
    data.DeleteKey(CategoryKey(catid));
}

bool MarkClass(RegistryData& data, const CLSID& clsid, const CATID& catid, CategoryMark mark) {
    return data.CreateKey(MarksKey(clsid, mark) + '\\' + GuidToString(catid));
}

void UnmarkClass(RegistryData& data, const CLSID& clsid, const CATID& catid, CategoryMark mark) {
    const std::string marks = MarksKey(clsid, mark);
    data.DeleteKey(marks + '\\' + GuidToString(catid));
    // Deleting a key takes its subkeys along, so the list goes only when no other category or
    // value is left in it.
    if (data.KeyExists(marks) && data.SubKeys(marks).empty() && data.ValueNames(marks).empty())
        data.DeleteKey(marks);
}

std::optional<std::string> CategoryDescription(const RegistryData& data, const CATID& catid, LCID locale) {
    const std::string key = CategoryKey(catid);
    if (std::optional<std::string> text = data.GetValue(key, LocaleName(locale)))
        return text;
    // The unnamed default value is passed over because it belongs to no locale. A missing key has
    // no names and ends in the empty result.
    for (const std::string& name : data.ValueNames(key))
        if (!name.empty())
            return data.GetValue(key, name);
    return std::nullopt;
}

std::vector<CLSID> ClassesImplementing(const RegistryData& data, const CATID& catid) {
    std::vector<CLSID> classes;
    const std::string wanted = GuidToString(catid);
    for (const std::string& name : data.SubKeys("CLSID")) {
        const std::optional<CLSID> clsid = GuidFromString(name);
        // Subkeys whose names are not GUIDs are skipped.
        if (clsid && data.KeyExists("CLSID\\" + name + "\\Implemented Categories\\" + wanted))
            classes.push_back(*clsid);
    }
    return classes;
}

}  // namespace platform
