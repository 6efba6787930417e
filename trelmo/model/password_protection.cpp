/*
 * Obtains the key that belongs to a meter list and uses it to seal passwords into printable lines
 * and open them again. A PasswordKey starts from Load or LoadOrCreate, which both give nothing
 * unless libsodium is initialised, so Protect and Unprotect can rely on the library being ready.
 * Unprotect reverses the steps of Protect and reports a line it cannot open as empty.
 */
#include "trelmo/model/password_protection.h"

#include <sodium.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/textfile/whole_file.h"

namespace trelmo {
namespace {

// The header writes the key size as a plain 32; this ties it to the library's size, on which the
// copy into key_ in Load depends.
static_assert(crypto_secretbox_KEYBYTES == 32);

bool SodiumReady() {
    // The static runs the initialisation once, even with several threads. sodium_init returns 1
    // when the library was already initialised, so only a negative result is a failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

constexpr int kBase64 = sodium_base64_VARIANT_ORIGINAL;

}  // namespace

std::string PasswordKeyPath(const std::string& list_path) {
    return (std::filesystem::path(list_path).parent_path() / kPasswordKeyFileName).string();
}

bool IsProtectedPassword(std::string_view line) {
    return line.size() > kProtectedPasswordMarker.size() &&
           line.substr(0, kProtectedPasswordMarker.size()) == kProtectedPasswordMarker;
}

std::optional<PasswordKey> PasswordKey::Load(const std::string& key_path) {
    if (!SodiumReady())
        return std::nullopt;
    std::optional<std::string> bytes = platform::ReadWholeFile(key_path);
    // Length is the only test here: any 32-byte file loads as a key, and a wrong one shows up only
    // when Unprotect fails.
    if (!bytes || bytes->size() != crypto_secretbox_KEYBYTES) {
        if (bytes)
            sodium_memzero(bytes->data(), bytes->size());
        return std::nullopt;
    }
    PasswordKey key;
    std::copy(bytes->begin(), bytes->end(), key.key_.begin());
    sodium_memzero(bytes->data(), bytes->size());
    return key;
}

std::optional<PasswordKey> PasswordKey::LoadOrCreate(const std::string& key_path) {
    if (!SodiumReady())
        return std::nullopt;
    std::error_code error;
    // If the existence check itself fails, no key is created and Load decides the outcome.
    if (!std::filesystem::exists(key_path, error) && !error) {
        PasswordKey fresh;
        randombytes_buf(fresh.key_.data(), fresh.key_.size());
        const auto created = platform::CreateFileOnce(
            key_path, std::string_view(reinterpret_cast<const char*>(fresh.key_.data()), fresh.key_.size()),
            0600);
        if (created == platform::CreateResult::Created)
            return fresh;
        if (created == platform::CreateResult::Failed)
            return std::nullopt;
        // Another writer created it meanwhile: use theirs.
    }
    return Load(key_path);
}

// Each copy of the key wipes its own array when it is destroyed.
PasswordKey::~PasswordKey() {
    sodium_memzero(key_.data(), key_.size());
}

std::string PasswordKey::Protect(std::string_view password) const {
    // The box holds nonce, tag and ciphertext in that order. A five-byte password gives 24 + 16 +
    // 5 = 45 bytes, which become 60 base64 characters, or 65 with the marker.
    std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + password.size());
    unsigned char* nonce = box.data();
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(password.data()), password.size(), nonce,
                          key_.data());
    std::string text(sodium_base64_encoded_len(box.size(), kBase64), '\0');
    sodium_bin2base64(text.data(), text.size(), box.data(), box.size(), kBase64);
    text.resize(text.size() - 1);  // the terminating NUL
    return std::string(kProtectedPasswordMarker) + text;
}

std::optional<std::string> PasswordKey::Unprotect(std::string_view line) const {
    if (!IsProtectedPassword(line))
        return std::nullopt;
    const std::string_view text = line.substr(kProtectedPasswordMarker.size());
    // Decoded data is shorter than its base64 text, so the text's length is room enough.
    std::vector<unsigned char> box(text.size());
    std::size_t size = 0;
    const char* end = nullptr;
    // The end check rejects text with characters left undecoded. The size check keeps the
    // subtractions below from wrapping; exactly 40 bytes is valid and means an empty password.
    if (sodium_base642bin(box.data(), box.size(), text.data(), text.size(), nullptr, &size, &end, kBase64) !=
            0 ||
        end != text.data() + text.size() || size < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
        return std::nullopt;
    }
    const unsigned char* nonce = box.data();
    const std::size_t sealed = size - crypto_secretbox_NONCEBYTES;
    std::string password(sealed - crypto_secretbox_MACBYTES, '\0');
    // The tag is verified with the key, so a changed line or another key gives no password instead
    // of a garbled one.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(password.data()),
                                   nonce + crypto_secretbox_NONCEBYTES, sealed, nonce, key_.data()) != 0) {
        return std::nullopt;
    }
    return password;
}

}  // namespace trelmo
