/*
 * Reduces the stat data of a path or an open descriptor to one comparable value, through the same
 * conversion, so identities from both can be compared.
 */
#include "platform/files/file_identity.h"

#include <sys/stat.h>

namespace platform {
namespace {

FileIdentity Identity_Of(const struct stat& info) {
    // Seconds and nanoseconds join in one number: 2 s and 5 ns give 2000000005.
    return FileIdentity{static_cast<std::uint64_t>(info.st_ino), static_cast<std::int64_t>(info.st_size),
                        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

}  // namespace

std::optional<FileIdentity> Identify_File(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return Identity_Of(info);
}

std::optional<FileIdentity> Identify_File(const UniqueFd& file) {
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0)
        return std::nullopt;
    return Identity_Of(info);
}

}  // namespace platform
