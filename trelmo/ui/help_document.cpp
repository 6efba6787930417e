#include "trelmo/ui/help_document.h"

#include "platform/instance/program_folder.h"

namespace trelmo {

std::optional<std::filesystem::path> Help_Document(const std::filesystem::path& program_dir) {
    const std::filesystem::path shipped = platform::Shipped_Files_Folder() / "help" / kHelpFileName;
    for (const std::filesystem::path& candidate : {program_dir / kHelpFileName, shipped}) {
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error))
            return candidate;
    }
    return std::nullopt;
}

}  // namespace trelmo
