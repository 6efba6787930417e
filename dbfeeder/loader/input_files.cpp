/*
 * Lists input files by extension and recognises stored files that still await deletion.
 * UndeletedFiles keeps the identity taken at Remember and compares it with a new one at Contains,
 * so a file replaced under the same path counts as new.
 */
#include "dbfeeder/loader/input_files.h"

#include <filesystem>
#include <system_error>

#include "dbfeeder/loader/table_cache.h"

namespace dbfeeder {

std::vector<std::string> List_Input_Files(const std::string& folder, std::string_view extension) {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return names;
    const std::string wanted = Lower(extension);
    for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        // The name must be longer than the extension: "a.RG" matches ".Rg", a file called just
        // ".rg" does not.
        if (name.size() <= wanted.size() || Lower(name.substr(name.size() - wanted.size())) != wanted)
            continue;
        std::error_code kind;
        // `folder` is joined to the name as it stands, so it must end in a separator.
        if (std::filesystem::is_regular_file(folder + name, kind))
            names.push_back(name);
    }
    return names;
}

std::int64_t File_Size(const std::string& path) {
    const std::optional<platform::FileIdentity> file = platform::Identify_File(path);
    return file ? file->size : -1;
}

bool UndeletedFiles::Contains(const std::string& path) const {
    const auto found = files_.find(path);
    // A file that cannot be identified now compares unequal and counts as not remembered.
    return found != files_.end() && platform::Identify_File(path) == found->second;
}

void UndeletedFiles::Remember(const std::string& path) {
    if (const std::optional<platform::FileIdentity> identity = platform::Identify_File(path))
        files_[path] = *identity;
}

}  // namespace dbfeeder
