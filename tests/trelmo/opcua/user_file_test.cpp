/*
 * Exercises the file of OPC UA logins through its two operations, setting a user and checking a
 * login, and also reads the bytes and permissions on disk. Every test gets a path in its own
 * temporary directory where no file exists yet, so the first successful set creates it. Setting
 * returns nullopt on success.
 */
#include "trelmo/opcua/user_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/textfile/whole_file.h"
#include "tests/support/temp_dir.h"

namespace trelmo {
namespace {

class UserFile : public ::testing::Test {
  protected:
    testsupport::TempDir dir;
    // Initialised from dir, so it has to be declared after it.
    const std::string path = dir.File(kOpcUaUsersFileName);
};

TEST_F(UserFile, KeepsHashesOnlyAndIsTheOwnersAlone) {
    ASSERT_EQ(Set_OpcUa_User(path, "operator", "s3cret words"), std::nullopt);
    ASSERT_EQ(Set_OpcUa_User(path, "scada", "other"), std::nullopt);
    const std::string bytes = platform::ReadWholeFile(path).value_or("");
    EXPECT_EQ(bytes.find("s3cret"), std::string::npos);
    // A search from the end limited to position 0 tests for a prefix: the first user set stands
    // first.
    EXPECT_EQ(bytes.rfind("operator:$argon2", 0), 0u);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_TRUE(Check_OpcUa_Login(path, "operator", "s3cret words"));
    EXPECT_TRUE(Check_OpcUa_Login(path, "scada", "other"));
    EXPECT_FALSE(Check_OpcUa_Login(path, "operator", "other"));
    EXPECT_FALSE(Check_OpcUa_Login(path, "nobody", "other"));
    EXPECT_FALSE(Check_OpcUa_Login(dir.File("missing"), "operator", "s3cret words"));
}

TEST_F(UserFile, ANewPasswordReplacesTheOldOneAndKeepsTheMode) {
    ASSERT_EQ(Set_OpcUa_User(path, "operator", "first"), std::nullopt);
    ASSERT_EQ(Set_OpcUa_User(path, "operator", "second"), std::nullopt);
    EXPECT_FALSE(Check_OpcUa_Login(path, "operator", "first"));
    EXPECT_TRUE(Check_OpcUa_Login(path, "operator", "second"));
    const std::string bytes = platform::ReadWholeFile(path).value_or("");
    // One newline means one entry: the second password replaced the line instead of adding
    // another.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 1);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(UserFile, RefusesNamesThatWouldBreakTheFileAndEmptyPasswords) {
    // A colon separates name and hash, and a newline ends an entry, so either in a name would
    // shift the fields.
    for (const char* name : {"", "a:b", "line\nbreak", "tab\there"})
        EXPECT_NE(Set_OpcUa_User(path, name, "password"), std::nullopt) << name;
    EXPECT_NE(Set_OpcUa_User(path, "operator", ""), std::nullopt);
    // The refused calls must not even create the file.
    EXPECT_FALSE(platform::ReadWholeFile(path));
}

}  // namespace
}  // namespace trelmo
