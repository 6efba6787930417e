/*
 * Chooses the workbook an Excel report is filled into: the file named by the form's setting, or
 * else the program's own template, marked by the own flag.
 */
#include "hourview/report/report_templates.h"

namespace hourview {

std::filesystem::path DefaultTemplatesFolder(const std::filesystem::path& executable_folder) {
    // Resolves ".." in the text alone, without touching the disk: "/opt/app/bin" gives
    // "/opt/app/share/hourview/templates".
    return (executable_folder / ".." / "share" / "hourview" / "templates").lexically_normal();
}

std::filesystem::path DefaultTemplate(ReportForm form, const std::filesystem::path& templates_folder) {
    return templates_folder / (form == ReportForm::One ? "form1.xlsx" : "form2.xlsx");
}

std::optional<ReportTemplateFile> ReportTemplate(const ViewerSettings& settings, ReportForm form,
                                                 const std::filesystem::path& program_folder,
                                                 const std::filesystem::path& templates_folder) {
    const std::string& setting = form == ReportForm::One ? settings.Shablon : settings.Shablon2;
    if (!setting.empty()) {
        if (std::optional<std::filesystem::path> file = TemplateFile(setting, program_folder))
            return ReportTemplateFile{*file, false};
        // A setting whose file is not found does not fall back to the program's own template.
        return std::nullopt;
    }
    const std::filesystem::path own = DefaultTemplate(form, templates_folder);
    // With an error code, a path that cannot be examined counts as no template instead of
    // throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(own, error))
        return std::nullopt;
    return ReportTemplateFile{own, true};
}

}  // namespace hourview
