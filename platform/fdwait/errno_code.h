#pragma once

#include <cerrno>
#include <system_error>

namespace platform {

// The error the last failed system call left in errno, with its text.
inline std::error_code ErrnoCode(int error = errno) {
    return {error, std::system_category()};
}

}  // namespace platform
