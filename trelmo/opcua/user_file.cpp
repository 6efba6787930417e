#include "trelmo/opcua/user_file.h"

#include <sodium.h>

#include <sstream>
#include <vector>

#include "platform/textfile/whole_file.h"

namespace trelmo {
namespace {

constexpr mode_t kUsersFileMode = 0600;

bool Valid_Name(std::string_view name) {
    if (name.empty())
        return false;
    for (const char c : name)
        if (c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

struct UserLine {
    std::string name;
    std::string hash;
};

std::vector<UserLine> Parse(const std::string& bytes) {
    std::vector<UserLine> users;
    std::istringstream lines(bytes);
    for (std::string line; std::getline(lines, line);) {
        const auto colon = line.find(':');
        if (colon == std::string::npos || colon == 0)
            continue;
        users.push_back({line.substr(0, colon), line.substr(colon + 1)});
    }
    return users;
}

}  // namespace

std::optional<std::string> Set_OpcUa_User(const std::string& path, std::string_view name,
                                          std::string_view password) {
    if (!Valid_Name(name))
        return "a user name must not be empty nor hold ':' or control characters";
    if (password.empty())
        return "the password is empty";
    if (sodium_init() < 0)
        return "libsodium cannot start";
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return "out of memory for the password hash";

    const platform::FileBytes old = platform::ReadFileBytes(path);
    if (!old.bytes && old.error != ENOENT)
        return "cannot read " + path;
    std::vector<UserLine> users = Parse(old.bytes.value_or(""));
    bool found = false;
    for (UserLine& user : users)
        if (user.name == name) {
            user.hash = hash;
            found = true;
        }
    if (!found)
        users.push_back({std::string(name), hash});
    std::string bytes;
    for (const UserLine& user : users)
        bytes += user.name + ":" + user.hash + "\n";

    // A new file is made the owner's before a hash is in it; an existing one keeps its mode.
    if (!old.bytes) {
        switch (platform::CreateFileOnce(path, bytes, kUsersFileMode)) {
            case platform::CreateResult::Created:
                return std::nullopt;
            case platform::CreateResult::AlreadyExists:
                break;
            case platform::CreateResult::Failed:
                return "cannot write " + path;
        }
    }
    if (!platform::SaveFileAtomic(path, bytes))
        return "cannot write " + path;
    return std::nullopt;
}

bool Check_OpcUa_Login(const std::string& path, std::string_view name, std::string_view password) {
    const std::optional<std::string> bytes = platform::ReadWholeFile(path);
    if (!bytes || sodium_init() < 0)
        return false;
    for (const UserLine& user : Parse(*bytes))
        if (user.name == name)
            return crypto_pwhash_str_verify(user.hash.c_str(), password.data(), password.size()) == 0;
    return false;
}

}  // namespace trelmo
