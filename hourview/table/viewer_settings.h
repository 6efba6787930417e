#pragma once
// "conf_csv.ini": the viewer's settings in its program folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace hourview {

struct ViewerSettings {
    std::string FileName = "Power.csv";  // "Имя файла данных": stored and shown only
    std::string dir;             // "Директроия по умолчанию": root of the folder tree
    int32_t Kol_Points = 120;    // hidden, stored only
    std::string E_Shapka_Table;  // "Шапка таблицы": column captions, ";"-separated
    std::string Shablon;         // Excel template of form 1, below the program folder
    std::string Shablon2;        // Excel template of form 2, below the program folder
    bool Vich = false;           // hidden, stored only
    std::string reports = "reports";  // where reports are saved before they are opened
    bool profile_hint_shown = false;  // the start-up box about downloading profiles was seen
};

inline constexpr const char* kSettingsFile = "conf_csv.ini";

// Defaults for a missing file and for missing keys.
ViewerSettings LoadViewerSettings(const std::filesystem::path& program_folder);
// Keeps the file's other lines; false when it could not be written.
bool SaveViewerSettings(const ViewerSettings& settings, const std::filesystem::path& program_folder);

// The folder tree's root: the program folder when `dir` is empty, `dir` itself when absolute,
// otherwise `dir` below the program folder.
std::filesystem::path TreeRoot(const ViewerSettings& settings, const std::filesystem::path& program_folder);

// The template of a setting: always below the program folder, even when the text starts with "/";
// empty unless that names an existing file.
std::optional<std::filesystem::path> TemplateFile(const std::string& setting,
                                                  const std::filesystem::path& program_folder);

// The reports folder: absolute as written, otherwise below the program folder.
std::filesystem::path ReportsFolder(const ViewerSettings& settings,
                                    const std::filesystem::path& program_folder);

}  // namespace hourview
