/*
 * Walks the meters and tries to publish after each one, so a published file may hold a single
 * meter's block while later blocks gather in the working file.
 */
#include "trelmo/handoff/handoff_pass.h"

#include <optional>

#include "trelmo/handoff/handoff_block.h"
#include "trelmo/handoff/handoff_files.h"
#include "trelmo/model/table_bounds.h"

namespace trelmo {

std::vector<std::string> Timer_arch_ToDB(const Tables& tables, const Catalogue& Params,
                                         const std::filesystem::path& program_folder, double now) {
    const std::filesystem::path folder = program_folder / kHandoffFolder;
    std::vector<std::string> failures;
    for (std::size_t slot = 1; slot <= MeterCount(tables); ++slot) {
        if (const std::optional<std::string> block = Handoff_Block(tables, Params, slot, now)) {
            if (std::optional<std::string> failure = Append_To_Working_File(folder, *block)) {
                failures.push_back(std::move(*failure));
                // Leaves before Publish, so blocks already in the working file stay there for a
                // later pass.
                break;
            }
        }
        // Also reached for a meter without a block, giving an earlier working file another try.
        if (std::optional<std::string> failure = Publish(folder))
            failures.push_back(std::move(*failure));
    }
    return failures;
}

}  // namespace trelmo
