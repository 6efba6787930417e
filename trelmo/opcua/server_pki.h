#pragma once
// The server's certificate store in "pki" of the program folder: its own certificate in "own"
// (self-signed, made at the first start, the key the owner's alone), the client certificates an
// operator trusts in "trusted", the untrusted ones clients presented in "rejected", and "issuers"
// and "revoked" for certificate authorities.

#include <filesystem>
#include <optional>
#include <string>

namespace trelmo {

struct ServerPki {
    std::filesystem::path trusted, issuers, revoked, rejected;
    std::string certificate;  // DER
    std::string private_key;  // DER
};

// Makes the folders and, when missing, the certificate and key for `application_uri`. Empty on
// failure, with `problem` saying why.
std::optional<ServerPki> Open_Server_Pki(const std::filesystem::path& pki, const std::string& application_uri,
                                         std::string& problem);

}  // namespace trelmo
