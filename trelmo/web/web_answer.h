#pragma once
// What a request gets: the page or file, its type and its cache control.

#include <memory>
#include <string>

#include "platform/fdwait/unique_fd.h"

namespace trelmo {

inline constexpr char kTypeHtml[] = "text/html";

struct WebAnswer {
    // The text in Windows-1251 with CR LF line ends, or for a picture its file path. Never changed
    // once made: the server sends it as it is, and a text file's is kept for the next request.
    // None or empty: 404.
    std::shared_ptr<const std::string> body;
    std::string cache_control;
    std::string content_type;
    // A picture, opened when its path was checked, so the file sent is the file checked.
    std::shared_ptr<const platform::UniqueFd> picture;

    const std::string& Content() const {
        static const std::string none;
        return body ? *body : none;
    }
};

}  // namespace trelmo
