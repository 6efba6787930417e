#pragma once
// The keys and string values of the registry in memory, and their text form.
//
// Key paths are names joined by "\" ("CLSID\{...}\LocalServer32"); names compare without regard to
// ASCII letter case, as the system's registry does, and keep the case they were created with. A key
// exists with all its parents. The empty value name is the key's default value.
//
// Text form, one key after another in path order:
//   [CLSID\{...}]
//   @="OPC Server for Trelmo"
//   "AppID"="{...}"
// Inside quotes a backslash escapes "\", """, and stands for line feed (n), return (r) and tab (t).

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class RegistryData {
  public:
    // Lines that do not fit the form are skipped, so a damaged file loses only what is damaged.
    static RegistryData Parse(std::string_view text);
    std::string Format() const;

    // False for a path with an empty name or a control character in it.
    static bool ValidPath(std::string_view path);

    bool KeyExists(std::string_view path) const;
    // Creates the key and its missing parents; false for an invalid path.
    bool CreateKey(std::string_view path);
    // Removes the key with its subkeys and values; false when it did not exist.
    bool DeleteKey(std::string_view path);
    // Creates the key when needed.
    bool SetValue(std::string_view path, std::string_view name, std::string_view data);
    std::optional<std::string> GetValue(std::string_view path, std::string_view name) const;
    // False when the key or value did not exist.
    bool DeleteValue(std::string_view path, std::string_view name);

    // Names of the key's direct subkeys and of its values, in path order and creation order.
    std::vector<std::string> SubKeys(std::string_view path) const;
    std::vector<std::string> ValueNames(std::string_view path) const;

    friend bool operator==(const RegistryData&, const RegistryData&) = default;

  private:
    struct Key {
        std::string path;                                         // as created
        std::vector<std::pair<std::string, std::string>> values;  // name, data

        friend bool operator==(const Key&, const Key&) = default;
    };

    const Key* Find(std::string_view path) const;

    std::map<std::string, Key> keys_;  // by lower-case path
};

}  // namespace platform
