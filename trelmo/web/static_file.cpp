/*
 * Serves files of the web folder. The document path is first turned into a relative path, which
 * then gives the type, and only a path with a type is opened. Pictures are passed on as an open
 * descriptor, while texts are read into memory and converted by Text_Body. A failure at any step
 * shows as empty content.
 */
#include "trelmo/web/static_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <optional>
#include <utility>

#include "trelmo/web/folder_file.h"
#include "trelmo/web/text_body.h"

namespace trelmo {
namespace {

struct TypeRule {
    std::string_view text;
    std::string_view type;
};

constexpr std::array<TypeRule, 6> kTypeRules = {{{".css", "text/css"},
                                                 {".html", kTypeHtml},
                                                 {".js", "application/x-javascript"},
                                                 {".jpg", "image/jpeg"},
                                                 {".gif", "image/gif"},
                                                 {".png", "image/png"}}};

bool Is_Picture(std::string_view type) {
    return type.starts_with("image/");
}

std::optional<std::string> Read_All(const platform::UniqueFd& fd) {
    struct stat status {};
    // The size is checked before the buffer is allocated, so an oversized file costs no memory.
    if (::fstat(fd.Get(), &status) != 0 || static_cast<std::size_t>(status.st_size) > kMaxTextFile)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pread(fd.Get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        // A signal interrupted the read before any bytes arrived; the same offset is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        // The file became shorter after fstat; what was read so far is kept.
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    // Cuts off the zero bytes that a shortened file would leave at the end.
    bytes.resize(done);
    return bytes;
}

WebAnswer File_Answer(const std::filesystem::path& web_folder, const std::string& relative,
                      std::string_view type) {
    WebAnswer answer;
    if (type.empty())
        return answer;
    std::optional<platform::UniqueFd> file = Open_In_Folder(web_folder, relative);
    if (!file)
        return answer;
    if (Is_Picture(type)) {
        // The path makes the content non-empty, which marks the picture as found; the descriptor
        // is what gives access to its bytes.
        answer.content = (web_folder / relative).string();
        answer.picture = std::make_shared<const platform::UniqueFd>(std::move(*file));
    } else if (const std::optional<std::string> bytes = Read_All(*file)) {
        answer.content = Text_Body(*bytes);
    }
    // The type is set even when the text could not be read, so empty content can carry a type
    // here.
    answer.content_type = type;
    return answer;
}

}  // namespace

std::string_view Static_Type(std::string_view relative) {
    std::string_view type;
    for (const TypeRule& rule : kTypeRules) {
        // There is no break, so a later rule overrides an earlier one: "a.png.css" matches ".css"
        // first and ends as "image/png".
        if (relative.find(rule.text) != std::string_view::npos)
            type = rule.type;
    }
    return type;
}

WebAnswer Static_File(const std::filesystem::path& web_folder, std::string_view document) {
    const std::optional<std::string> relative = Path_In_Folder(document);
    return relative ? File_Answer(web_folder, *relative, Static_Type(*relative)) : WebAnswer{};
}

WebAnswer Html_File(const std::filesystem::path& web_folder, std::string_view document) {
    const std::optional<std::string> relative = Path_In_Folder(document);
    WebAnswer answer = relative ? File_Answer(web_folder, *relative, kTypeHtml) : WebAnswer{};
    // Drops the type that File_Answer leaves on an unreadable text, so the caller gets a wholly
    // empty answer.
    return answer.content.empty() ? WebAnswer{} : answer;
}

}  // namespace trelmo
