/*
 * Hands the whole document to a single atomic save and turns a failure into a ReportError with the
 * system's error text.
 */
#include "hourview/report/file_report_output.h"

#include <cerrno>
#include <cstring>

#include "hourview/report/report_error.h"
#include "platform/textfile/whole_file.h"

namespace hourview {

void FileReportOutput::Show(const std::string& bytes, ReportKind) {
    if (!platform::SaveFileAtomic(path_, bytes))
        throw ReportError("Не удалось записать отчет " + path_ + ": " + std::strerror(errno));
}

}  // namespace hourview
