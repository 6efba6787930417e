#pragma once
// Meter passwords at rest. The meter list stores each password encrypted and authenticated
// (libsodium secretbox: XSalsa20-Poly1305) under a 32-byte key kept in its own file beside the
// list, readable by its owner only. A protected line reads
//     "$sb1$" + base64(nonce[24] + ciphertext[password bytes + 16-byte tag])
// with the standard base64 alphabet and padding, and a fresh random nonce each time it is written.
// It is longer than five characters, so it never passes for a plain password such as the ones
// existing lists hold (a plain "$sb1$" is five characters and stays plain).

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace trelmo {

inline constexpr char kPasswordKeyFileName[] = "SEB_2.key";
inline constexpr std::string_view kProtectedPasswordMarker = "$sb1$";

// The key file that belongs to a meter list: kPasswordKeyFileName in the list's folder.
std::string PasswordKeyPath(const std::string& list_path);

// True for a line written by PasswordKey::Protect (by its marker and length), whether or not it
// can be opened.
bool IsProtectedPassword(std::string_view line);

class PasswordKey {
  public:
    // The key of an existing key file; empty when the file is missing, unreadable or not a key.
    static std::optional<PasswordKey> Load(const std::string& key_path);
    // As Load, but a missing key file is first created (mode 0600) with a new random key. An
    // existing file that is not a key is never replaced.
    static std::optional<PasswordKey> LoadOrCreate(const std::string& key_path);

    PasswordKey(const PasswordKey& other) = default;
    PasswordKey& operator=(const PasswordKey& other) = default;
    ~PasswordKey();

    std::string Protect(std::string_view password) const;
    // The password of a protected line; empty when the line is not one, is damaged or was written
    // under another key.
    std::optional<std::string> Unprotect(std::string_view line) const;

  private:
    PasswordKey() = default;

    std::array<unsigned char, 32> key_{};
};

}  // namespace trelmo
