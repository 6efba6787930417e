/*
 * Checks reading and replacing whole files, creating a file just once, and clearing away temporary
 * files left by saves. Each test works in a folder of its own and looks at content, permissions
 * and the list of names, since a save must leave no temporary file behind whether it succeeds or
 * fails. The last test forks a child to get the number of a process that has certainly ended.
 */
#include "platform/textfile/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <filesystem>

#include "platform/textfile/stale_temporaries.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

// Keeps the permission bits and drops the file type, so the result compares directly with a chmod
// value.
mode_t ModeOf(const std::string& path) {
    struct stat st;
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Names in the folder, to see that no temporary file stays behind.
std::vector<std::string> Names(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WholeFile, SaveReplacesContentAndLeavesNoTemporary) {
    testsupport::TempDir dir;
    const std::string path = dir.Write("list.cfg", "old content that is longer");
    // The explicit length 9 keeps the bytes after the NUL, where a plain literal would end at
    // "new". The new content is also shorter than the old, so a leftover tail would show.
    ASSERT_TRUE(SaveFileAtomic(path, std::string("new\0bytes", 9)));
    EXPECT_EQ(ReadWholeFile(path), std::string("new\0bytes", 9));
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"list.cfg"});
}

TEST(WholeFile, SaveKeepsPermissionsOfExistingFile) {
    testsupport::TempDir dir;
    const std::string path = dir.Write("private.ini", "x");
    // 0640 differs from the 0644 a new file gets, so the check can tell a kept mode from a default
    // one.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(SaveFileAtomic(path, "y"));
    EXPECT_EQ(ModeOf(path), 0640u);
}

// Under any umask a new data file is readable by all and writable by its owner only.
TEST(WholeFile, NewFileGetsDataFileModeWhateverTheUmask) {
    for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
        testsupport::TempDir dir;
        // The umask is put back before the assertions, because a failing ASSERT leaves the
        // function and later tests would inherit the changed mask.
        const mode_t old_mask = ::umask(mask);
        const int error = ReplaceFile(dir.File("new.txt"), "z");
        ::umask(old_mask);
        ASSERT_EQ(error, 0) << mask;
        EXPECT_EQ(ModeOf(dir.File("new.txt")), 0644u) << mask;
    }
}

TEST(WholeFile, FailedSaveSaysWhyAndLeavesTargetAndFolderAlone) {
    testsupport::TempDir dir;
    std::filesystem::create_directory(dir.path() / "occupied");
    // The target name is taken by a folder; the listing after it shows that the folder is still
    // there and nothing was added.
    EXPECT_EQ(ReplaceFile(dir.File("occupied"), "data"), EISDIR);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"occupied"});
    EXPECT_EQ(ReplaceFile(dir.File("missing/file"), "data"), ENOENT);
    EXPECT_FALSE(SaveFileAtomic(dir.File("missing/file"), "data"));
}

TEST(WholeFile, CreateOnceNeverOverwrites) {
    testsupport::TempDir dir;
    const std::string path = dir.File("SEB_2.key");
    EXPECT_EQ(CreateFileOnce(path, "first", 0600), CreateResult::Created);
    EXPECT_EQ(ModeOf(path), 0600u);
    // An existing file is an outcome of its own, distinct from Failed, and the first content
    // stays.
    EXPECT_EQ(CreateFileOnce(path, "second", 0600), CreateResult::AlreadyExists);
    EXPECT_EQ(ReadWholeFile(path), "first");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"SEB_2.key"});
    EXPECT_EQ(CreateFileOnce(dir.File("missing/key"), "x", 0600), CreateResult::Failed);
}

TEST(WholeFile, ReadOfMissingFileGivesNothing) {
    testsupport::TempDir dir;
    EXPECT_FALSE(ReadWholeFile(dir.File("missing")).has_value());
    EXPECT_EQ(ReadFileBytes(dir.File("missing")).error, ENOENT);
    // Linux lets a folder be opened for reading; it is the read that gives EISDIR.
    EXPECT_EQ(ReadFileBytes(dir.path().string()).error, EISDIR);
}

// Only temporary files of saves whose process is gone (or had this process's number) go.
TEST(StaleTemporaries, RemovesThoseOfEndedProcessesOnly) {
    testsupport::TempDir dir;
    const pid_t ended = ::fork();
    // _exit ends the child at once, without running the exit handlers or flushing the buffers it
    // shares in copy with the test process.
    if (ended == 0)
        ::_exit(0);
    ASSERT_GT(ended, 0);
    // Until it is reaped, an ended child still holds its process number and would look alive.
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const std::string own = std::to_string(::getpid());
    const std::string gone = std::to_string(ended);
    // A temporary's name is the target's name, ".tmp.", a process number, a dot and a counter. The
    // last three names break this form: no number, nothing before ".tmp.", and no counter.
    for (const std::string& name : std::vector<std::string>{"SEB_2.cfg", "SEB_2.cfg.tmp." + gone + ".0", "SEB_2.val.tmp." + gone + ".12",
                                   "SEB_2.gr.tmp." + own + ".3", "SEB_2.gsm.tmp.1.0", "SEB_2.cfg.tmp.x.1",
                                   ".tmp." + gone + ".1", "notes.tmp." + gone})
        dir.Write(name, "x");
    std::vector<std::string> removed = RemoveStaleTemporaries(dir.path().string());
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<std::string>{"SEB_2.cfg.tmp." + gone + ".0", "SEB_2.gr.tmp." + own + ".3",
                                                 "SEB_2.val.tmp." + gone + ".12"}));
    // Process 1 runs; a name of another form is no temporary file.
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{".tmp." + gone + ".1", "SEB_2.cfg", "SEB_2.cfg.tmp.x.1",
                                                           "SEB_2.gsm.tmp.1.0", "notes.tmp." + gone}));
}

}  // namespace
}  // namespace platform
