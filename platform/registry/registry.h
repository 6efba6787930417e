#pragma once
// The registry file: the classes root of this user, one text file (registry_data.h). Every change
// reads the file, applies the change and replaces the file atomically while holding an exclusive
// lock on "<file>.lock", so concurrent writers in several processes never lose each other's keys;
// readers need no lock.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/registry_data.h"

namespace platform {

class Registry {
  public:
    explicit Registry(std::string path) : path_(std::move(path)) {}

    // $TRELMO_REGISTRY, else "trelmo/registry" under $XDG_CONFIG_HOME, else under ~/.config.
    static std::string DefaultPath();

    const std::string& path() const { return path_; }

    // The content now; empty when the file is missing or unreadable.
    RegistryData Read() const;

    // Applies `change` to the current content and saves the result when it returns true. False when
    // the change gave up, or the lock or the save failed (the file is then left as it was).
    bool Update(const std::function<bool(RegistryData&)>& change);

    // Shorthands for one read or one change.
    bool KeyExists(std::string_view key) const { return Read().KeyExists(key); }
    std::optional<std::string> GetValue(std::string_view key, std::string_view name = {}) const {
        return Read().GetValue(key, name);
    }
    bool CreateKey(std::string_view key);
    bool SetValue(std::string_view key, std::string_view name, std::string_view data);
    // A missing key is not a failure: afterwards it does not exist either way.
    bool DeleteKey(std::string_view key);

  private:
    std::string path_;
};

}  // namespace platform
