/*
 * Reads directory entries and stat data to list input files and to recognise one that has already
 * been stored. Remember keeps a snapshot of a file's identity under its path. Contains takes a new
 * snapshot and compares the two, so a file rewritten in place stops matching.
 */
#include "dbfeeder/loader/input_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

#include "dbfeeder/loader/table_cache.h"

namespace dbfeeder {

std::vector<std::string> List_Input_Files(const std::string& folder, std::string_view extension) {
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return names;
    const std::string wanted = Lower(extension);
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        // The length test skips a file named just like the extension and keeps the substr start
        // from wrapping below zero; for ".Rg", "a.RG" passes.
        if (name.size() <= wanted.size() || Lower(name.substr(name.size() - wanted.size())) != wanted)
            continue;
        struct stat info {};
        // The folder is joined without a separator, so it must already end in one.
        if (::stat((folder + name).c_str(), &info) == 0 && S_ISREG(info.st_mode))
            names.push_back(name);
    }
    return names;
}

std::int64_t File_Size(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
}

bool UndeletedFiles::Identify(const std::string& path, Identity& identity) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return false;
    identity.inode = info.st_ino;
    identity.size = info.st_size;
    identity.mtime_ns = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return true;
}

bool UndeletedFiles::Contains(const std::string& path) const {
    const auto found = files_.find(path);
    Identity now;
    // The end test has to come before found->second is read.
    return found != files_.end() && Identify(path, now) && now == found->second;
}

void UndeletedFiles::Remember(const std::string& path) {
    Identity identity;
    if (Identify(path, identity))
        files_[path] = identity;
}

}  // namespace dbfeeder
