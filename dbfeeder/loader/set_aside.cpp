#include "dbfeeder/loader/set_aside.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/textfile/whole_file.h"

namespace dbfeeder {
namespace {

constexpr int kMostNames = 1000;

std::optional<std::string> Bad_Folder(const std::string& folder) {
    const std::string bad = folder + std::string(kBadFolder) + "/";
    if (::mkdir(bad.c_str(), 0777) != 0 && errno != EEXIST)
        return std::nullopt;
    return bad;
}

// "name", then "name.1", "name.2", ...: the extension changes, so a file moved back by hand is
// not taken for its twin.
std::string Candidate(const std::string& name, int n) {
    return n == 0 ? name : name + "." + std::to_string(n);
}

}  // namespace

std::optional<std::string> Set_Aside_File(const std::string& folder, const std::string& name) {
    const std::optional<std::string> bad = Bad_Folder(folder);
    if (!bad)
        return std::nullopt;
    const std::string from = folder + name;
    for (int n = 0; n < kMostNames; ++n) {
        const std::string to = *bad + Candidate(name, n);
        // A hard link never replaces a file already there; the input name goes once it is safe.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return to;
        }
        if (errno != EEXIST)
            break;
    }
    return std::nullopt;
}

std::optional<std::string> Set_Aside_Bytes(const std::string& folder, const std::string& name,
                                           std::string_view bytes) {
    const std::optional<std::string> bad = Bad_Folder(folder);
    if (!bad)
        return std::nullopt;
    for (int n = 0; n < kMostNames; ++n) {
        const std::string to = *bad + Candidate(name, n);
        const platform::CreateResult result = platform::CreateFileOnce(to, bytes, 0666);
        if (result == platform::CreateResult::Created)
            return to;
        if (result == platform::CreateResult::Failed)
            break;
    }
    return std::nullopt;
}

}  // namespace dbfeeder
