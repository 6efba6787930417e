/*
 * Serves files of the web folder: texts from memory where possible, pictures as a path with an
 * open descriptor. A document path passes Path_In_Folder, gets its type from its name and is
 * opened in File_Answer, which Static_File and Html_File share. FolderTexts::Body works on the
 * opened descriptor, so identity and bytes belong to one file even if its name is given to another
 * meanwhile. A step that fails leaves the answer without a body.
 */
#include "trelmo/web/static_file.h"

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

#include "platform/files/confined_open.h"
#include "platform/files/file_identity.h"
#include "platform/files/open_file.h"
#include "trelmo/web/folder_file.h"
#include "trelmo/web/text_body.h"

namespace trelmo {
namespace {

struct TypeRule {
    std::string_view text;
    std::string_view type;
};

// The order is part of the rule: Static_Type lets a later entry override an earlier one, so
// "a.css.png" is a picture. Case counts but position does not: "x.json" matches ".js", and "x.PNG"
// matches nothing.
constexpr std::array<TypeRule, 6> kTypeRules = {{{".css", "text/css"},
                                                 {".html", kTypeHtml},
                                                 {".js", "application/x-javascript"},
                                                 {".jpg", "image/jpeg"},
                                                 {".gif", "image/gif"},
                                                 {".png", "image/png"}}};

// What the kept texts may take together: the folder's pages, scripts and style sheets many times.
constexpr std::size_t kMaxKeptBytes = 64 * 1024 * 1024;
// File times move in steps of a clock tick: a file changed this recently could change again under
// the same identity, so it is read anew until it has been left alone this long.
constexpr std::chrono::seconds kSettled{2};

// A file changed 1.5 seconds ago is recent, one changed 3 seconds ago is not; a time in the future
// counts as recent too.
bool Recently_Changed(const platform::FileIdentity& identity) {
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return identity.mtime_ns > (now - kSettled).count();
}

bool Is_Picture(std::string_view type) {
    return type.starts_with("image/");
}

WebAnswer File_Answer(const std::filesystem::path& web_folder, const std::string& relative,
                      std::string_view type, FolderTexts& texts) {
    WebAnswer answer;
    // A type not listed ends here, before any file is opened.
    if (type.empty())
        return answer;
    std::optional<platform::UniqueFd> file = platform::Open_In_Folder(web_folder, relative);
    if (!file)
        return answer;
    if (Is_Picture(type)) {
        answer.body = std::make_shared<const std::string>((web_folder / relative).string());
        answer.picture = std::make_shared<const platform::UniqueFd>(std::move(*file));
    } else {
        answer.body = texts.Body(*file);
    }
    answer.content_type = type;
    return answer;
}

}  // namespace

std::shared_ptr<const std::string> FolderTexts::Body(const platform::UniqueFd& file) {
    // Asked before the bytes are read: a change while reading shows at the next request.
    const std::optional<platform::FileIdentity> identity = platform::Identify_File(file);
    if (!identity)
        return nullptr;
    {
        // The lock covers only the lookup, so a slow read of one file does not hold up requests
        // for others. Two threads may therefore read the same file at once.
        const std::lock_guard lock(mutex_);
        const auto found = kept_.find(identity->inode);
        if (found != kept_.end() && found->second.identity == *identity)
            return found->second.body;
    }
    const std::optional<std::string> bytes = platform::Read_From_Start(file, kMaxTextFile);
    if (!bytes)
        return nullptr;
    auto body = std::make_shared<const std::string>(Text_Body(*bytes));
    const std::lock_guard lock(mutex_);
    // The old entry goes even if the new body will not be kept. Left in place, it would make the
    // emplace below do nothing while bytes_ still grew.
    if (const auto old = kept_.find(identity->inode); old != kept_.end()) {
        bytes_ -= old->second.body->size();
        kept_.erase(old);
    }
    if (body->size() > kMaxKeptBytes || Recently_Changed(*identity))
        return body;
    // The body fits the bound by itself, as checked above, so clearing always makes room. Bodies
    // already handed out live on through their shared pointers.
    if (bytes_ + body->size() > kMaxKeptBytes) {
        kept_.clear();
        bytes_ = 0;
    }
    kept_.emplace(identity->inode, Kept{*identity, body});
    bytes_ += body->size();
    return body;
}

std::string_view Static_Type(std::string_view relative) {
    std::string_view type;
    for (const TypeRule& rule : kTypeRules) {
        if (relative.find(rule.text) != std::string_view::npos)
            type = rule.type;
    }
    return type;
}

WebAnswer Static_File(const std::filesystem::path& web_folder, std::string_view document,
                      FolderTexts& texts) {
    const std::optional<std::string> relative = Path_In_Folder(document);
    return relative ? File_Answer(web_folder, *relative, Static_Type(*relative), texts) : WebAnswer{};
}

WebAnswer Html_File(const std::filesystem::path& web_folder, std::string_view document, FolderTexts& texts) {
    const std::optional<std::string> relative = Path_In_Folder(document);
    WebAnswer answer = relative ? File_Answer(web_folder, *relative, kTypeHtml, texts) : WebAnswer{};
    // An answer with empty content may still carry the type set by File_Answer, so a default one
    // replaces it.
    return answer.Content().empty() ? WebAnswer{} : answer;
}

}  // namespace trelmo
