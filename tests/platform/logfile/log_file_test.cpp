/*
 * Appends lines to a log file that is created when missing, turning UTF-8 text into CP1251 and
 * ending each line with CR LF. Failures don't reach the caller, and several threads may write to
 * the same path without mixing their lines.
 */
#include "platform/logfile/log_file.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

TEST(LogFile, CreatesThenAppendsCp1251Lines) {
    testsupport::TempDir dir;
    AppendLogLine(dir.File("Thread1.txt"), "first");
    AppendLogLine(dir.File("Thread1.txt"), "Нет ответа");
    EXPECT_EQ(dir.Read("Thread1.txt"), "first\r\n\xCD\xE5\xF2 \xEE\xF2\xE2\xE5\xF2\xE0\r\n");
}

TEST(LogFile, ErrorsAreSwallowed) {
    testsupport::TempDir dir;
    // Neither a missing parent folder nor a folder in place of the file may throw or crash.
    AppendLogLine(dir.File("missing/folder.log"), "lost");
    AppendLogLine(dir.path().string(), "a folder is no file");
    SUCCEED();
}

TEST(LogFile, ConcurrentWritersNeverInterleaveLines) {
    testsupport::TempDir dir;
    const std::string path = dir.File("error_set4.log");
    constexpr int kThreads = 4;
    constexpr int kLines = 500;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        // The writer number is captured by value, because the loop changes t while the threads
        // run.
        writers.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i) {
                // The long run of one letter per writer, 'a' for 0 up to 'd' for 3, makes a line
                // mixed from two writers visible.
                AppendLogLine(path, "writer " + std::to_string(t) + " line " + std::to_string(i) +
                                        std::string(200, static_cast<char>('a' + t)));
            }
        });
    }
    for (auto& w : writers)
        w.join();

    std::istringstream in(dir.Read("error_set4.log"));
    std::set<std::string> seen;
    for (std::string line; std::getline(in, line);) {
        ASSERT_FALSE(line.empty());
        // getline cuts at LF, so the CR is still there and has to be removed.
        ASSERT_EQ(line.back(), '\r');
        line.pop_back();
        const char fill = line.back();
        EXPECT_EQ(line.substr(line.size() - 200), std::string(200, fill)) << line;
        // The last letter names the writer: 'c' must belong to a line starting with "writer 2".
        EXPECT_EQ(line.rfind("writer " + std::to_string(fill - 'a') + " line ", 0), 0u) << line;
        seen.insert(line);
    }
    // No two lines are equal, so 4 * 500 = 2000 distinct ones mean that none was lost.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
}

}  // namespace
}  // namespace platform
