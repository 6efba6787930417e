/*
 * Writes one report without a window: it loads the settings, reads the profile into a ProfileView,
 * and hands the table and title to the Excel or Calc exporter together with a FileReportOutput.
 * The settings come first because reading the profile needs a value from them. A failure to read,
 * to find the template or to export becomes a line on `errors` and status 1.
 */
#include "hourview/app/export_command.h"

#include "hourview/calc/calc_export.h"
#include "hourview/excel/excel_export.h"
#include "hourview/report/file_report_output.h"
#include "hourview/report/report_templates.h"
#include "hourview/table/profile_view.h"
#include "hourview/table/viewer_settings.h"

namespace hourview {
namespace {

// Null means the profile was read. Unreadable and Busy leave the switch for the shared text at the
// end; with no default label, compilers can warn when an outcome is added and not handled.
const char* ReadFailure(ProfileView::Outcome outcome) {
    switch (outcome) {
        case ProfileView::Outcome::Shown:
            return nullptr;
        case ProfileView::Outcome::Empty:
            return "holds no profile lines";
        case ProfileView::Outcome::Cleared:
            return "is not a file";
        case ProfileView::Outcome::Ignored:
            return "is no profile file (its name has no .txt)";
        case ProfileView::Outcome::Unreadable:
        case ProfileView::Outcome::Busy:
            break;
    }
    return "cannot be read";
}

std::string LinesSkipped(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " unreadable line" : " unreadable lines") + " skipped";
}

}  // namespace

int RunExport(const CommandLine& command, const std::filesystem::path& program_folder,
              const std::filesystem::path& templates_folder, std::ostream& errors) {
    const ViewerSettings settings = LoadViewerSettings(program_folder);
    ProfileView view;
    if (const char* failure = ReadFailure(view.Select(command.profile, settings.E_Shapka_Table))) {
        errors << "hourview: " << command.profile << " " << failure;
        // Explains an empty result, as in "holds no profile lines (5 unreadable lines skipped)".
        if (view.SkippedLines() > 0)
            errors << " (" << LinesSkipped(view.SkippedLines()) << ")";
        errors << "\n";
        return 1;
    }
    // The report is still written; the operator hears what it leaves out.
    if (view.SkippedLines() > 0)
        errors << "hourview: " << command.profile << ": " << LinesSkipped(view.SkippedLines())
               << ", the report leaves them out\n";
    FileReportOutput output(command.output);
    const ReportTitle title = MakeReportTitle(command.profile, view.Table());
    std::optional<std::string> error;
    if (command.export_kind == ReportKind::Xlsx) {
        std::optional<ReportTemplateFile> template_file;
        // --template takes the place of the templates from the settings. It is tested here,
        // without exceptions, so that a missing file or a folder is named before the exporter
        // runs.
        if (command.template_file) {
            std::error_code missing;
            if (!std::filesystem::is_regular_file(*command.template_file, missing)) {
                errors << "hourview: no template file " << *command.template_file << "\n";
                return 1;
            }
            template_file = ReportTemplateFile{*command.template_file, false};
        } else {
            template_file = ReportTemplate(settings, command.form, program_folder, templates_folder);
        }
        error = ExportToExcel(command.form, view.Table(), view.MonthLabel(), title, template_file, output);
    } else {
        // ParseCommandLine has refused --template for ods, so none is looked at here.
        calc::TOOCalc calc;
        error = ExportToCalc(command.form, view.Table(), title, calc, output);
    }
    if (error) {
        errors << "hourview: " << *error << "\n";
        return 1;
    }
    return 0;
}

}  // namespace hourview
