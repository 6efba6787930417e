/*
 * Prepares the folders of the certificate store and loads the server's own key and certificate,
 * creating the pair when either file cannot be read. Open_Server_Pki makes the folders first,
 * since the pair is written into "own". It then reads the two files and, if it had to call
 * Make_Certificate, reads them again, so the bytes it returns come from disk on both paths. A
 * failure ends the work at that step, with the reason in `problem`.
 */
#include "trelmo/opcua/server_pki.h"

#include <open62541.h>

#include <system_error>
#include <vector>

#include "platform/textfile/whole_file.h"
#include "trelmo/opcua/ua_log.h"

namespace trelmo {
namespace {

// Read and write for the owner, nothing for group or others. It goes only to the key's write, as
// the certificate is public.
constexpr mode_t kKeyMode = 0600;
constexpr char kCertificateFile[] = "trelmo_cert.der";
constexpr char kKeyFile[] = "trelmo_key.der";
// Enough for Basic256Sha256 (2048 to 4096), and made in moments.
constexpr UA_UInt16 kKeyBits = 2048;
constexpr UA_UInt16 kValidDays = 3650;

std::string Bytes(const UA_ByteString& bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data), bytes.length);
}

// A new key and certificate into `own`; false when the stack or the disk failed.
bool Make_Certificate(const std::filesystem::path& own, const std::string& application_uri,
                      std::string& problem) {
    UA_String subject[] = {UA_STRING_STATIC("C=RU"), UA_STRING_STATIC("O=Trelmo"),
                           UA_STRING_STATIC("CN=Trelmo OPC UA Server")};
    // UA_STRING only points at the characters, so `uri` has to stay a named local until
    // UA_CreateCertificate returns.
    const std::string uri = "URI:" + application_uri;
    UA_String alt_names[] = {UA_STRING_STATIC("DNS:localhost"), UA_STRING(const_cast<char*>(uri.c_str()))};
    UA_ByteString key = UA_BYTESTRING_NULL;
    UA_ByteString certificate = UA_BYTESTRING_NULL;
    // `own` is "pki/own", so two parents up is the program folder: for /srv/app/pki/own the log is
    // /srv/app/opcua.log.
    UA_Logger* logger = Make_Ua_Logger((own.parent_path().parent_path() / kOpcUaLogFileName).string());
    UA_UInt16 bits = kKeyBits;
    UA_UInt16 days = kValidDays;
    UA_KeyValueMap params = UA_KEYVALUEMAP_NULL;
    UA_KeyValueMap_setScalar(&params, UA_QUALIFIEDNAME(0, const_cast<char*>("key-size-bits")), &bits,
                             &UA_TYPES[UA_TYPES_UINT16]);
    UA_KeyValueMap_setScalar(&params, UA_QUALIFIEDNAME(0, const_cast<char*>("expires-in-days")), &days,
                             &UA_TYPES[UA_TYPES_UINT16]);
    const UA_StatusCode made = UA_CreateCertificate(logger, subject, 3, alt_names, 2,
                                                    UA_CERTIFICATEFORMAT_DER, &params, &key, &certificate);
    UA_KeyValueMap_clear(&params);
    // The key is written before the certificate. When the second write fails, the next start finds
    // a key alone and Open_Server_Pki makes both again.
    bool saved = false;
    if (made != UA_STATUSCODE_GOOD) {
        problem = std::string("cannot make the server certificate: ") + UA_StatusCode_name(made);
    } else if (platform::CreateFileOnce((own / kKeyFile).string(), Bytes(key), kKeyMode) ==
               platform::CreateResult::Failed) {
        problem = "cannot write " + (own / kKeyFile).string();
    } else if (!platform::SaveFileAtomic((own / kCertificateFile).string(), Bytes(certificate))) {
        problem = "cannot write " + (own / kCertificateFile).string();
    } else {
        saved = true;
    }
    // Reached on every outcome: both strings began as null, so clearing them does nothing when no
    // certificate was made. The logger was made for this call alone and is freed here too.
    UA_ByteString_clear(&key);
    UA_ByteString_clear(&certificate);
    logger->clear(logger);
    return saved;
}

}  // namespace

std::optional<ServerPki> Open_Server_Pki(const std::filesystem::path& pki, const std::string& application_uri,
                                         std::string& problem) {
    // The values follow the order of ServerPki's fields; the two strings stay empty until both
    // files have been read.
    ServerPki result{pki / "trusted", pki / "issuers", pki / "revoked", pki / "rejected", {}, {}};
    const std::filesystem::path own = pki / "own";
    for (const std::filesystem::path& folder :
         {own, result.trusted, result.issuers, result.revoked, result.rejected}) {
        std::error_code error;
        // A folder that already exists is no error here, so later starts pass through unchanged.
        std::filesystem::create_directories(folder, error);
        if (error) {
            problem = "cannot make " + folder.string() + ": " + error.message();
            return std::nullopt;
        }
    }
    std::optional<std::string> key = platform::ReadWholeFile((own / kKeyFile).string());
    std::optional<std::string> certificate = platform::ReadWholeFile((own / kCertificateFile).string());
    if (!key || !certificate) {
        // A key without its certificate is of no use: both are made again.
        std::error_code ignored;
        std::filesystem::remove(own / kKeyFile, ignored);
        if (!Make_Certificate(own, application_uri, problem))
            return std::nullopt;
        key = platform::ReadWholeFile((own / kKeyFile).string());
        certificate = platform::ReadWholeFile((own / kCertificateFile).string());
        if (!key || !certificate) {
            problem = "cannot read the certificate made in " + own.string();
            return std::nullopt;
        }
    }
    result.private_key = std::move(*key);
    result.certificate = std::move(*certificate);
    return result;
}

}  // namespace trelmo
