#pragma once
// The template workbooks of the Excel reports: the one a setting names, or the program's own.

#include <filesystem>
#include <optional>

#include "hourview/report/report_kind.h"
#include "hourview/table/viewer_settings.h"

namespace hourview {

// A template workbook for an Excel report. The program's own ones get the month's totals below the
// data, as the layout without template does; a template of the user's own keeps its rows below the
// data to itself, as it may sum the columns there.
struct ReportTemplateFile {
    std::filesystem::path path;
    bool own = false;
};

// Where the program's own templates lie: share/hourview/templates beside the executable's bin
// folder, in the build tree as in the installed layout.
std::filesystem::path DefaultTemplatesFolder(const std::filesystem::path& executable_folder);

// "form1.xlsx" or "form2.xlsx" in that folder.
std::filesystem::path DefaultTemplate(ReportForm form, const std::filesystem::path& templates_folder);

// The template of the form's setting (Shablon, Shablon2) below the program folder; with the
// setting empty, the program's own template. Empty when that file does not exist, which gives the
// layout without template.
std::optional<ReportTemplateFile> ReportTemplate(const ViewerSettings& settings, ReportForm form,
                                                 const std::filesystem::path& program_folder,
                                                 const std::filesystem::path& templates_folder);

}  // namespace hourview
