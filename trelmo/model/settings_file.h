#pragma once
// The settings file "cnf.ini".

#include <string>

#include "trelmo/model/settings.h"

namespace trelmo {

inline constexpr char kSettingsFileName[] = "cnf.ini";

// Reads every key but "ProfilSeparator", which keeps its value in memory; missing keys and texts
// that do not hold their type take the defaults of Settings.
void Load_Settings(Settings& settings, const std::string& path);

// Writes every key but "WrkTime", keeping the file's other sections and keys, then deletes the
// value file (its values may no longer match the meters). False when the settings could not be
// written, or the existing file could not be read (it is then left as it was).
bool Save_Settings(const Settings& settings, const std::string& path, const std::string& value_file_path);

}  // namespace trelmo
