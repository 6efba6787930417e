#include "platform/files/file_identity.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

TEST(FileIdentity, AFileReplacedUnderItsNameIsAnotherFile) {
    const testsupport::TempDir dir;
    const std::string path = dir.Write("a.ti", "12345");
    const std::optional<FileIdentity> first = Identify_File(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size, 5);
    EXPECT_EQ(Identify_File(path), first);

    // Same name and size: the file moved in over it has an inode of its own.
    const std::string next = dir.Write("b.ti", "54321");
    std::filesystem::rename(next, path);
    EXPECT_NE(Identify_File(path), first);
    EXPECT_EQ(Identify_File(dir.File("missing.ti")), std::nullopt);
}

}  // namespace
}  // namespace platform
