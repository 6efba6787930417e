/*
 * Saves a report under the first free name in the folder, then passes that file to the opener. The
 * folder is created on demand, and both saving and opening failures reach the caller as
 * ReportError.
 */
#include "hourview/report/folder_report_output.h"

#include <cerrno>
#include <cstring>

#include "hourview/report/report_error.h"
#include "platform/textfile/whole_file.h"

namespace hourview {

void FolderReportOutput::Show(const std::string& bytes, ReportKind kind) {
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    if (error)
        throw ReportError("Не удалось создать папку отчетов " + folder_.string() + ": " + error.message());
    constexpr int kMaxCopies = 1000;
    for (int copy = 1; copy <= kMaxCopies; ++copy) {
        const std::string suffix = copy == 1 ? "" : " (" + std::to_string(copy) + ")";
        const std::filesystem::path path = folder_ / (base_name_ + suffix + Extension(kind));
        // The attempt to create the file is itself the test for a free name, so no separate
        // existence check can go stale in between.
        switch (platform::CreateFileOnce(path, bytes, 0666)) {
            case platform::CreateResult::AlreadyExists:
                continue;
            case platform::CreateResult::Failed:
                throw ReportError("Не удалось сохранить отчет " + path.string() + ": " +
                                  std::strerror(errno));
            case platform::CreateResult::Created:
                // The file stays on disk when opening fails, so the message also tells where it
                // is.
                if (const std::optional<std::string> failure = opener_.Open(path, kind))
                    throw ReportError(*failure + "\nОтчет сохранен: " + path.string());
                return;
        }
    }
    throw ReportError("В папке " + folder_.string() + " слишком много отчетов с именем " + base_name_);
}

}  // namespace hourview
