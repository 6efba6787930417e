#pragma once
// What a request gets: the page or file, its type and its cache control.

#include <memory>
#include <string>

#include "platform/fdwait/unique_fd.h"

namespace trelmo {

inline constexpr char kTypeHtml[] = "text/html";

struct WebAnswer {
    // The text in Windows-1251 with CR LF line ends, or for a picture its file path. Empty: 404.
    std::string content;
    std::string cache_control;
    std::string content_type;
    // A picture, opened when its path was checked, so the file sent is the file checked.
    std::shared_ptr<const platform::UniqueFd> picture;
};

}  // namespace trelmo
