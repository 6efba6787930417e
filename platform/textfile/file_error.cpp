#include "platform/textfile/file_error.h"

#include <cstring>

namespace platform {

std::string FileErrorText(int error) {
    std::string text = std::strerror(error);
    // The name is what one searches for; the text alone differs with the language.
    if (const char* name = ::strerrorname_np(error))
        text += std::string(" (") + name + ")";
    return text;
}

}  // namespace platform
