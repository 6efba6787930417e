#include "trelmo/app/write_health.h"

namespace trelmo {

std::optional<std::string> WriteHealth::Note(const std::string& file, const std::string& failure) {
    const auto known = failing_.find(file);
    if (failure.empty()) {
        if (known == failing_.end())
            return std::nullopt;
        failing_.erase(known);
        return file + ": writing works again";
    }
    if (known != failing_.end() && known->second == failure)
        return std::nullopt;
    failing_[file] = failure;
    return "cannot write " + file + ": " + failure;
}

}  // namespace trelmo
