/*
 * Renames a file without replacing an existing target, trying up to three methods from the
 * strongest guarantee to the weakest. Each step passes to the next only on errors that mean the
 * method is unavailable; others, such as EEXIST, go straight back to the caller.
 */
#include "platform/files/no_replace_rename.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

bool Unsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP || error == EPERM;
}

int Test_Then_Rename(const std::string& from, const std::string& to) {
    if (::access(to.c_str(), F_OK) == 0)
        return EEXIST;
    // Only ENOENT shows the name to be free; after another error, such as a folder that may not be
    // searched, nothing is renamed.
    if (errno != ENOENT)
        return errno;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int Link_Then_Unlink(const std::string& from, const std::string& to) {
    // link itself fails with EEXIST when the name is taken, so test and creation are one step.
    if (::link(from.c_str(), to.c_str()) != 0) {
        const int error = errno;
        return Unsupported(error) ? Test_Then_Rename(from, to) : error;
    }
    if (::unlink(from.c_str()) != 0) {
        // Both names on one file would publish what is still being appended to: take the new one back.
        const int error = errno;
        ::unlink(to.c_str());
        // The saved number is returned because the second unlink may have changed errno.
        return error;
    }
    return 0;
}

}  // namespace

int Rename_No_Replace(const std::string& from, const std::string& to, RenameMethod first) {
    switch (first) {
        case RenameMethod::no_replace:
            if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
                return 0;
            if (!Unsupported(errno))
                return errno;
            return Link_Then_Unlink(from, to);
        case RenameMethod::link:
            return Link_Then_Unlink(from, to);
        case RenameMethod::test_then_rename:
            return Test_Then_Rename(from, to);
    }
    return EINVAL;
}

}  // namespace platform
