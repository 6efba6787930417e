/*
 * Moves a whole file, or writes some bytes as a new one, into the subfolder. Both functions first
 * let Bad_Folder ensure that the subfolder is there, then walk the names from Candidate until one
 * is free, and return the path used. Whether a name is taken is learnt from the move or the
 * creation itself, not from a check before it.
 */
#include "dbfeeder/loader/set_aside.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/files/no_replace_rename.h"
#include "platform/textfile/whole_file.h"

namespace dbfeeder {
namespace {

constexpr int kMostNames = 1000;

std::optional<std::string> Bad_Folder(const std::string& folder) {
    const std::string bad = folder + std::string(kBadFolder) + "/";
    std::error_code error;
    // A directory that already exists sets no error, so this can run on each call.
    std::filesystem::create_directory(bad, error);
    if (error)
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
    // For "a.TI2" the names run from "a.TI2" through "a.TI2.1" up to "a.TI2.999".
    for (int n = 0; n < kMostNames; ++n) {
        const std::string to = *bad + Candidate(name, n);
        // Never replaces a file already there.
        const int error = platform::Rename_No_Replace(from, to);
        if (error == 0)
            return to;
        // Only a taken name is worth another try; after another error the file is left where it
        // was.
        if (error != EEXIST)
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
        // AlreadyExists falls through to the next name.
        if (result == platform::CreateResult::Failed)
            break;
    }
    return std::nullopt;
}

}  // namespace dbfeeder
