/*
 * Checks the log writer through the bytes it leaves on disk. The tests append lines under a chosen
 * size limit, then read the current file and the one rotated generation, named with ".1", and
 * compare them with what was written. They cover encoding, ignored errors, rotation at and beyond
 * the limit, several writers at once and file permissions. The limit and the umask belong to the
 * whole process, so the fixtures put both back after a test.
 */
#include "platform/logfile/log_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

// The lines of a log file without their CR LF.
std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);) {
        // getline cuts at the LF only, so the CR is still at the end of the line here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> FileNames(const testsupport::TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    // A folder is listed in no particular order; sorting makes the result comparable with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

// Every test starts and ends with the default limit: it is process-wide.
class LogFile : public ::testing::Test {
  protected:
    ~LogFile() override { SetLogSizeLimit(kDefaultLogSizeLimit); }
    testsupport::TempDir dir;
};

TEST_F(LogFile, CreatesThenAppendsCp1251Lines) {
    AppendLogLine(dir.File("Thread1.txt"), "first");
    AppendLogLine(dir.File("Thread1.txt"), "Нет ответа");
    // The source text is UTF-8 with two bytes for a Cyrillic letter; the file holds one byte for
    // each, so the ten characters take ten bytes before the CR LF.
    EXPECT_EQ(dir.Read("Thread1.txt"), "first\r\n\xCD\xE5\xF2 \xEE\xF2\xE2\xE5\xF2\xE0\r\n");
}

TEST_F(LogFile, ErrorsAreSwallowed) {
    // Neither call can write: the first path lacks its parent folder, the second is itself a
    // folder. The test passes if both calls simply return.
    AppendLogLine(dir.File("missing/folder.log"), "lost");
    AppendLogLine(dir.path().string(), "a folder is no file");
    SUCCEED();
}

TEST_F(LogFile, LimitSettings) {
    EXPECT_EQ(LogSizeLimit(), 10u * 1024 * 1024);
    SetLogSizeLimitMegabytes(2);
    EXPECT_EQ(LogSizeLimit(), 2u * 1024 * 1024);
    SetLogSizeLimitMegabytes(-1);
    EXPECT_EQ(LogSizeLimit(), 2u * 1024 * 1024) << "a negative value keeps the limit";
    SetLogSizeLimitMegabytes(0);
    // Zero is a valid setting, unlike a negative one, and turns the limit off.
    EXPECT_EQ(LogSizeLimit(), 0u);
}

// After every line: the line is the last one kept, and the previous generation and the current
// file together hold an unbroken run of lines up to it, each file within the limit.
TEST_F(LogFile, RotatesAtTheLimitKeepingOneGenerationAndEveryRecentLine) {
    constexpr std::uint64_t kLimit = 1000;
    SetLogSizeLimit(kLimit);
    const std::string path = dir.File("Thread1.txt");
    std::vector<std::string> written;
    for (int i = 0; i < 300; ++i) {
        // Lengths vary so that the limit falls inside lines as well as between them.
        written.push_back("line " + std::to_string(i) + " " +
                          std::string(static_cast<std::size_t>(i % 37), 'x'));
        AppendLogLine(path, written.back());

        const std::string previous = dir.Read("Thread1.txt.1");
        const std::string current = dir.Read("Thread1.txt");
        ASSERT_LE(previous.size(), kLimit) << i;
        ASSERT_LE(current.size(), kLimit) << i;
        // The older generation goes first, so the joined lines stand in the order they were
        // written.
        std::vector<std::string> kept = Lines(previous);
        const std::vector<std::string> newest = Lines(current);
        kept.insert(kept.end(), newest.begin(), newest.end());
        // This must hold before the next check, which steps back from the end of the written lines
        // by the number kept and would otherwise start before their beginning.
        ASSERT_LE(kept.size(), written.size());
        ASSERT_TRUE(std::equal(kept.begin(), kept.end(), written.end() - static_cast<long>(kept.size())))
            << "a gap or a lost line after line " << i;
        // Until the first rotation there is no previous file and Read gives an empty string.
        // Afterwards the first line of the current file is the one that forced the rotation, and
        // the 2 is its CR LF: a previous file of 990 bytes is right only if that line takes at
        // least 11.
        if (!previous.empty()) {
            // The previous generation was rotated only when its next line no longer fitted.
            ASSERT_GT(previous.size() + newest.front().size() + 2, kLimit) << i;
        }
    }
    // However many rotations took place, no second generation such as ".2" is left.
    EXPECT_EQ(FileNames(dir), (std::vector<std::string>{"Thread1.txt", "Thread1.txt.1"}));
}

TEST_F(LogFile, ALineLongerThanTheLimitStillGetsWritten) {
    // "short" takes 7 bytes with its CR LF and fits into 10. The next line takes 52 and fits no
    // file, so it gets a fresh one to itself, which then exceeds the limit.
    SetLogSizeLimit(10);
    AppendLogLine(dir.File("error_set4.log"), "short");
    AppendLogLine(dir.File("error_set4.log"), std::string(50, 'y'));
    EXPECT_EQ(dir.Read("error_set4.log.1"), "short\r\n");
    EXPECT_EQ(dir.Read("error_set4.log"), std::string(50, 'y') + "\r\n");
}

TEST_F(LogFile, NoLimitLetsTheFileGrowForAnOutsideRotation) {
    SetLogSizeLimit(0);
    for (int i = 0; i < 100; ++i)
        AppendLogLine(dir.File("error_log.log"), std::string(100, 'z'));
    // Each line is 100 letters and CR LF, 102 bytes, so 10200 in all.
    EXPECT_EQ(dir.Read("error_log.log").size(), 100u * 102);
    EXPECT_EQ(FileNames(dir), (std::vector<std::string>{"error_log.log"}));
}

// Several writers rotating the same file: lines stay whole, and what is kept of each writer is an
// unbroken run ending with its last line.
TEST_F(LogFile, ConcurrentWritersNeverInterleaveOrLoseLinesAcrossRotations) {
    // The first round never rotates. In the second the writers produce about 440000 bytes, some 22
    // times the limit, so rotations happen while they compete.
    for (const std::uint64_t limit : {std::uint64_t{0}, std::uint64_t{20000}}) {
        SCOPED_TRACE(limit);
        SetLogSizeLimit(limit);
        const std::string path = dir.File("error_set4.log");
        // Both rounds use the same folder; files left by the first would mix its lines into the
        // second.
        std::filesystem::remove(path);
        std::filesystem::remove(path + ".1");
        constexpr int kThreads = 4;
        constexpr int kLines = 500;
        std::vector<std::thread> writers;
        for (int t = 0; t < kThreads; ++t) {
            // The writer number is captured by value because the loop changes it while the thread
            // runs. The rest may go by reference, as the threads are joined within this scope.
            writers.emplace_back([&, t] {
                for (int i = 0; i < kLines; ++i)
                    AppendLogLine(path, "writer " + std::to_string(t) + " line " + std::to_string(i) + " " +
                                            std::string(200, static_cast<char>('a' + t)));
            });
        }
        for (auto& w : writers)
            w.join();

        const std::string previous = dir.Read("error_set4.log.1");
        const std::string current = dir.Read("error_set4.log");
        std::vector<std::string> kept = Lines(previous);
        const std::vector<std::string> newest = Lines(current);
        kept.insert(kept.end(), newest.begin(), newest.end());
        std::map<int, std::vector<int>> per_writer;
        for (const std::string& line : kept) {
            // Each writer fills its lines with its own letter, so a line mixed from two writers
            // shows up as a foreign letter or a number that does not match.
            const char fill = line.back();
            ASSERT_EQ(line.substr(line.size() - 200), std::string(200, fill)) << line;
            int writer = -1;
            int number = -1;
            ASSERT_EQ(std::sscanf(line.c_str(), "writer %d line %d", &writer, &number), 2) << line;
            ASSERT_EQ(writer, fill - 'a') << line;
            per_writer[writer].push_back(number);
        }
        // A writer that finished early may have all its lines in generations already dropped.
        for (const auto& [writer, numbers] : per_writer) {
            // The kept numbers must count up to 499 without a gap: with three lines kept, the
            // first is 500 - 3 = 497.
            for (std::size_t k = 0; k < numbers.size(); ++k)
                ASSERT_EQ(numbers[k], kLines - static_cast<int>(numbers.size() - k)) << "writer " << writer;
        }
        if (limit == 0) {
            EXPECT_EQ(kept.size(), static_cast<std::size_t>(kThreads * kLines));
        } else {
            EXPECT_LE(current.size(), limit);
            EXPECT_LE(previous.size(), limit);
            // 220 is the longest line: 18 characters up to the fill, 200 letters and CR LF. A file
            // rotated in time has less room left than that.
            EXPECT_GT(previous.size() + 220, limit) << "rotated before it was full";
        }
    }
}

// Runs a test under a given umask. The base class is built first, so the folder is made under the
// old umask, which is also back before the folder is removed.
class LogFileMode : public LogFile, public ::testing::WithParamInterface<mode_t> {
  protected:
    LogFileMode() : saved_(::umask(GetParam())) {}
    ~LogFileMode() override { ::umask(saved_); }

  private:
    mode_t saved_;
};

// Permission bits without the file type. If stat fails, the zeroed structure gives 0, which
// matches no expected mode.
mode_t Mode(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST_P(LogFileMode, LogsAreCreatedReadableByOwnerAndGroupOnly) {
    SetLogSizeLimit(10);
    const std::string path = dir.File("Thread1.txt");
    AppendLogLine(path, "first");
    EXPECT_EQ(Mode(path), 0640u);
    // This line exceeds the limit, so both the rotated file and the newly created one can be
    // checked.
    AppendLogLine(path, "second, after the rotation");
    EXPECT_EQ(Mode(path), 0640u);
    EXPECT_EQ(Mode(path + ".1"), 0640u);
}

// Umask 0 would expose any excess bits asked for at creation, while 077 would strip the group's
// read right if the mode were left to creation alone.
INSTANTIATE_TEST_SUITE_P(Umasks, LogFileMode, ::testing::Values(0, 022, 077));

}  // namespace
}  // namespace platform
