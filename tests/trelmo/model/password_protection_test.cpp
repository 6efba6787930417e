/*
 * Round-trips passwords through their protected text line and checks which lines and key files are
 * refused. A key comes from Load, which needs an existing key file, or from LoadOrCreate, which
 * makes a missing one; Protect then yields a printable line that Unprotect turns back, or answers
 * with no value. Tests that need a key file work in their own temporary directory, so no key
 * carries over from one test to another.
 */
#include "trelmo/model/password_protection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/temp_dir.h"

namespace trelmo {
namespace {

TEST(PasswordProtection, ProtectedLineOpensToThePassword) {
    testsupport::TempDir dir;
    const auto key = PasswordKey::LoadOrCreate(dir.File("SEB_2.key"));
    ASSERT_TRUE(key.has_value());
    for (const std::string password : {"12345", "     ", "", "Пароль", "$sb1$"}) {
        const std::string line = key->Protect(password);
        EXPECT_TRUE(line.starts_with("$sb1$")) << line;
        // Even the empty password must give text after the five characters of the "$sb1$" prefix.
        EXPECT_GT(line.size(), 5u);
        EXPECT_TRUE(IsProtectedPassword(line));
        EXPECT_EQ(
            line.find_first_not_of("$sb1ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
            std::string::npos);
        EXPECT_EQ(key->Unprotect(line), password);
    }
}

TEST(PasswordProtection, EverySaveUsesAFreshNonce) {
    testsupport::TempDir dir;
    const auto key = PasswordKey::LoadOrCreate(dir.File("SEB_2.key"));
    ASSERT_TRUE(key.has_value());
    EXPECT_NE(key->Protect("12345"), key->Protect("12345"));
}

// The prefix alone is not enough: "$sb1$" with nothing after it counts as a plain password.
TEST(PasswordProtection, PlainPasswordsAreNotProtectedLines) {
    for (const char* plain : {"12345", "     ", "$sb1$", "$sb1", "", "abcdefgh"}) {
        EXPECT_FALSE(IsProtectedPassword(plain)) << plain;
    }
}

TEST(PasswordProtection, KeyFileIsPrivateAndReusedOnceCreated) {
    testsupport::TempDir dir;
    const std::string path = dir.File("SEB_2.key");
    EXPECT_FALSE(PasswordKey::Load(path).has_value());
    const auto created = PasswordKey::LoadOrCreate(path);
    ASSERT_TRUE(created.has_value());
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);

    const auto again = PasswordKey::LoadOrCreate(path);
    const auto loaded = PasswordKey::Load(path);
    ASSERT_TRUE(again.has_value());
    ASSERT_TRUE(loaded.has_value());
    // Keys are compared by what they open: a line protected by the created key must open with the
    // reread one.
    EXPECT_EQ(again->Unprotect(created->Protect("54321")), "54321");
    EXPECT_EQ(loaded->Unprotect(created->Protect("54321")), "54321");
}

TEST(PasswordProtection, DamagedOrForeignLinesDoNotOpen) {
    testsupport::TempDir dir;
    const auto key = PasswordKey::LoadOrCreate(dir.File("SEB_2.key"));
    const auto other = PasswordKey::LoadOrCreate(dir.File("other.key"));
    ASSERT_TRUE(key.has_value());
    ASSERT_TRUE(other.has_value());
    const std::string line = key->Protect("12345");

    std::string flipped = line;
    // Index 10 lies past the five-character prefix, and the choice between 'A' and 'B' guarantees
    // a real change.
    flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
    const std::string cases[] = {
        flipped, line.substr(0, line.size() - 4), line + "AAAA", "$sb1$!!!!", "$sb1$AAAA", "12345",
    };
    for (const auto& damaged : cases)
        EXPECT_FALSE(key->Unprotect(damaged).has_value()) << damaged;
    EXPECT_FALSE(other->Unprotect(line).has_value());
}

// Replacing a bad key file would leave lines protected with the earlier key unopenable, so the
// nine bytes must stay as they are.
TEST(PasswordProtection, BrokenKeyFileIsNeitherUsedNorReplaced) {
    testsupport::TempDir dir;
    const std::string path = dir.Write("SEB_2.key", "too short");
    EXPECT_FALSE(PasswordKey::Load(path).has_value());
    EXPECT_FALSE(PasswordKey::LoadOrCreate(path).has_value());
    EXPECT_EQ(dir.Read("SEB_2.key"), "too short");
    EXPECT_FALSE(PasswordKey::LoadOrCreate(dir.File("missing/SEB_2.key")).has_value());
}

// Only the directory comes from the list's path; the key's file name is fixed, even for
// "other.cfg".
TEST(PasswordProtection, KeyLivesBesideTheList) {
    EXPECT_EQ(PasswordKeyPath("/var/lib/trelmo/SEB_2.cfg"), "/var/lib/trelmo/SEB_2.key");
    EXPECT_EQ(PasswordKeyPath("/tmp/export/other.cfg"), "/tmp/export/SEB_2.key");
    EXPECT_EQ(PasswordKeyPath("SEB_2.cfg"), "SEB_2.key");
}

}  // namespace
}  // namespace trelmo
