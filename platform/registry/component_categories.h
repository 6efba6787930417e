#pragma once
// Component categories in the registry: a category's descriptions per locale, and the marks that
// say a class implements or requires a category. Clients find the servers of a kind (the OPC Data
// Access 2.0 servers) by these marks.
//
//   Component Categories\{CATID}            value "<locale in hex>" = description
//   CLSID\{CLSID}\Implemented Categories\{CATID}
//   CLSID\{CLSID}\Required Categories\{CATID}

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/com_types.h"
#include "platform/com/guid.h"
#include "platform/registry/registry_data.h"

namespace platform {

// Descriptions longer than this many characters are cut.
inline constexpr std::size_t kMaxCategoryDescription = 127;

// The locale of the user's language settings (LC_ALL, LC_MESSAGES, LANG): Russian 0x419, else
// English (United States) 0x409.
LCID UserDefaultLocale();

enum class CategoryMark { Implemented, Required };

// Each changes `data` only; apply them inside Registry::Update. False for an invalid key.
bool RegisterCategory(RegistryData& data, const CATID& catid, LCID locale, std::string_view description);
void UnRegisterCategory(RegistryData& data, const CATID& catid);
bool MarkClass(RegistryData& data, const CLSID& clsid, const CATID& catid, CategoryMark mark);
// Also removes the class's list of marks when it becomes empty.
void UnmarkClass(RegistryData& data, const CLSID& clsid, const CATID& catid, CategoryMark mark);

// The description for the locale, else the first one there is.
std::optional<std::string> CategoryDescription(const RegistryData& data, const CATID& catid, LCID locale);
// Classes marked as implementing the category, in registry order.
std::vector<CLSID> ClassesImplementing(const RegistryData& data, const CATID& catid);

}  // namespace platform
