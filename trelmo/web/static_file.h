#pragma once
// Files of the web folder: style sheets, scripts and pages as text, pictures as files.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/fdwait/unique_fd.h"
#include "platform/files/file_identity.h"
#include "trelmo/web/web_answer.h"

namespace trelmo {

// Text files larger than this are not served (a picture is sent from the file, whatever its size).
inline constexpr std::size_t kMaxTextFile = 32 * 1024 * 1024;

// The text files of the web folder as they are sent, kept between requests: a file is read and
// converted again when its inode, size or modification time changed, or while it was changed only
// a moment ago. Kept by inode, so the many spellings of one path share one copy; past a total size
// the whole store starts afresh. Safe for the server's threads at once.
class FolderTexts {
  public:
    // The body of the open file; none when it cannot be read or is too large.
    std::shared_ptr<const std::string> Body(const platform::UniqueFd& file);

  private:
    struct Kept {
        platform::FileIdentity identity;
        std::shared_ptr<const std::string> body;
    };
    std::mutex mutex_;
    std::unordered_map<uint64_t, Kept> kept_;
    std::size_t bytes_ = 0;
};

// The type a path in the web folder is served with: of ".css", ".html", ".js", ".jpg", ".gif" and
// ".png", the last in this order that occurs anywhere in the path decides. Empty when none occurs.
std::string_view Static_Type(std::string_view relative);

// The file for a document path: text types with the file's text, pictures with the file's path and
// the opened file. Nothing (404) for a path outside the folder, a missing file, a type not listed or
// an unreadable text.
WebAnswer Static_File(const std::filesystem::path& web_folder, std::string_view document, FolderTexts& texts);

// The text of a file in the folder (the document path of a file the program knows, such as
// "/index-7.html"), as "text/html"; nothing when it is missing.
WebAnswer Html_File(const std::filesystem::path& web_folder, std::string_view document, FolderTexts& texts);

}  // namespace trelmo
