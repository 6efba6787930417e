#include "dbfeeder/core/connection_file.h"

#include <filesystem>
#include <system_error>

#include "platform/codepage/cp1251.h"
#include "platform/textfile/text_file.h"
#include "platform/textfile/whole_file.h"

namespace dbfeeder {

std::optional<std::string> Load_DB_Put(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return std::nullopt;
    const std::optional<std::vector<std::string>> lines = platform::ReadTextLines(path);
    if (!lines || lines->empty())
        return std::string();
    return lines->front();
}

bool Save_DB_Put(const std::string& path, const std::string& connection_string) {
    const std::string bytes = platform::Utf8ToCp1251(connection_string) + "\r\n";
    switch (platform::CreateFileOnce(path, bytes, 0600)) {
        case platform::CreateResult::Created:
            return true;
        case platform::CreateResult::Failed:
            return false;
        case platform::CreateResult::AlreadyExists:
            break;
    }
    // The replacement keeps the target's mode: narrow it first.
    std::error_code error;
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 error);
    return !error && platform::SaveFileAtomic(path, bytes);
}

}  // namespace dbfeeder
