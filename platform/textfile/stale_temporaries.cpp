/*
 * Deletes leftover temporary files by the process number in their names. TemporaryOwner takes the
 * number out of a name, Gone asks the kernel about it, and the loop unlinks regular files that
 * pass both.
 */
#include "platform/textfile/stale_temporaries.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {
namespace {

bool AllDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The process number of a name "<name>.tmp.<pid>.<n>", none for any other name.
std::optional<pid_t> TemporaryOwner(std::string_view name) {
    // Read from the right: "a.txt.tmp.812.3" gives the counter "3", then the process number "812",
    // then "a.txt.tmp".
    const std::size_t last_dot = name.rfind('.');
    if (last_dot == std::string_view::npos || !AllDigits(name.substr(last_dot + 1)))
        return std::nullopt;
    const std::string_view head = name.substr(0, last_dot);
    const std::size_t pid_dot = head.rfind('.');
    if (pid_dot == std::string_view::npos)
        return std::nullopt;
    const std::string_view pid_text = head.substr(pid_dot + 1);
    // In ".tmp.812.3" pid_dot is 4, so no file name stands before ".tmp" and the name is refused.
    if (!AllDigits(pid_text) || !head.substr(0, pid_dot).ends_with(".tmp") || pid_dot <= 4)
        return std::nullopt;
    pid_t pid = 0;
    // Digits too large for pid_t end here as an error. Zero must not reach kill(), where it means
    // the caller's process group.
    if (std::from_chars(pid_text.data(), pid_text.data() + pid_text.size(), pid).ec != std::errc() || pid <= 0)
        return std::nullopt;
    return pid;
}

bool Gone(pid_t pid) {
    // Signal 0 only probes. EPERM means the process exists under another user, so only ESRCH
    // counts as gone.
    return pid == ::getpid() || (::kill(pid, 0) != 0 && errno == ESRCH);
}

}  // namespace

std::vector<std::string> RemoveStaleTemporaries(const std::string& folder) {
    std::vector<std::string> removed;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        const std::optional<pid_t> owner = TemporaryOwner(name);
        if (!owner || !entry.is_regular_file(error) || !Gone(*owner))
            continue;
        if (::unlink(entry.path().c_str()) == 0)
            removed.push_back(name);
    }
    return removed;
}

}  // namespace platform
