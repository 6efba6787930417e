#include "trelmo/web/static_file.h"

#include <array>
#include <memory>
#include <optional>
#include <utility>

#include "platform/files/confined_open.h"
#include "platform/files/open_file.h"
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

WebAnswer File_Answer(const std::filesystem::path& web_folder, const std::string& relative,
                      std::string_view type) {
    WebAnswer answer;
    if (type.empty())
        return answer;
    std::optional<platform::UniqueFd> file = platform::Open_In_Folder(web_folder, relative);
    if (!file)
        return answer;
    if (Is_Picture(type)) {
        answer.content = (web_folder / relative).string();
        answer.picture = std::make_shared<const platform::UniqueFd>(std::move(*file));
    } else if (const std::optional<std::string> bytes = platform::Read_From_Start(*file, kMaxTextFile)) {
        answer.content = Text_Body(*bytes);
    }
    answer.content_type = type;
    return answer;
}

}  // namespace

std::string_view Static_Type(std::string_view relative) {
    std::string_view type;
    for (const TypeRule& rule : kTypeRules) {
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
    return answer.content.empty() ? WebAnswer{} : answer;
}

}  // namespace trelmo
