#pragma once
// Error numbers of file operations as an operator reads them in a log.

#include <string>

namespace platform {

// The system's text with the symbolic name: "No space left on device (ENOSPC)".
std::string FileErrorText(int error);

}  // namespace platform
