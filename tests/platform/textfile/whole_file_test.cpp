/*
 * Saves, creates and reads whole files in a temporary folder, then inspects the folder for
 * content, permission bits and leftover names. Listing the names is what shows that a save, good
 * or failed, leaves no temporary file. Reading gives an optional, so a missing file is told apart
 * from an empty one.
 */
#include "platform/textfile/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

mode_t ModeOf(const std::string& path) {
    struct stat st;
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // The mask drops the file type bits, so the result compares directly with octal modes such as
    // 0640.
    return st.st_mode & 07777;
}

// Names in the folder, to see that no temporary file stays behind.
std::vector<std::string> Names(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    // Folder iteration has no fixed order; sorting makes the lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WholeFile, SaveReplacesContentAndLeavesNoTemporary) {
    testsupport::TempDir dir;
    const std::string path = dir.Write("list.cfg", "old content that is longer");
    // The length 9 is given because a string built from the bare literal would end at the zero
    // byte, after 3 bytes.
    ASSERT_TRUE(SaveFileAtomic(path, std::string("new\0bytes", 9)));
    EXPECT_EQ(ReadWholeFile(path), std::string("new\0bytes", 9));
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"list.cfg"});
}

TEST(WholeFile, SaveKeepsPermissionsOfExistingFile) {
    testsupport::TempDir dir;
    const std::string path = dir.Write("private.ini", "x");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(SaveFileAtomic(path, "y"));
    EXPECT_EQ(ModeOf(path), 0640u);
}

TEST(WholeFile, NewFileGetsUmaskPermissions) {
    testsupport::TempDir dir;
    // The umask belongs to the whole process, so it is put back before the ASSERT, which leaves
    // the test at once on failure. Mode 0666 without the bits of 022 is 0644.
    const mode_t old_mask = ::umask(022);
    const bool saved = SaveFileAtomic(dir.File("new.txt"), "z");
    ::umask(old_mask);
    ASSERT_TRUE(saved);
    EXPECT_EQ(ModeOf(dir.File("new.txt")), 0644u);
}

TEST(WholeFile, FailedSaveLeavesTargetAndFolderAlone) {
    testsupport::TempDir dir;
    // A file cannot replace a folder of the same name, so the save fails although the folder
    // around it is writable.
    std::filesystem::create_directory(dir.path() / "occupied");
    EXPECT_FALSE(SaveFileAtomic(dir.File("occupied"), "data"));
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"occupied"});
    EXPECT_FALSE(SaveFileAtomic(dir.File("missing/file"), "data"));
}

TEST(WholeFile, CreateOnceNeverOverwrites) {
    testsupport::TempDir dir;
    const std::string path = dir.File("SEB_2.key");
    EXPECT_EQ(CreateFileOnce(path, "first", 0600), CreateResult::Created);
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(CreateFileOnce(path, "second", 0600), CreateResult::AlreadyExists);
    EXPECT_EQ(ReadWholeFile(path), "first");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"SEB_2.key"});
    EXPECT_EQ(CreateFileOnce(dir.File("missing/key"), "x", 0600), CreateResult::Failed);
}

TEST(WholeFile, ReadOfMissingFileGivesNothing) {
    testsupport::TempDir dir;
    EXPECT_FALSE(ReadWholeFile(dir.File("missing")).has_value());
}

}  // namespace
}  // namespace platform
