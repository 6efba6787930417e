/*
 * Writes raw bytes to a temporary folder and reads them as lines, then writes lines and compares
 * the raw bytes. Lines are UTF-8 in memory and CP1251 on disk, so the tables show the conversion
 * together with the handling of line ends. The round trip joins both directions and needs input
 * that already ends its lines the way the writer does.
 */
#include "platform/textfile/text_file.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using Lines = std::vector<std::string>;

TEST(TextFile, ReadsLinesWithEitherLineEnd) {
    struct Case {
        std::string bytes;
        Lines lines;
    };
    // A CR is dropped right before an LF or at the very end, so "b\r" gives "b" while "inner\rcr"
    // keeps its own. The final line end opens no further line.
    const Case cases[] = {
        {"", {}},
        {"0\r\n", {"0"}},
        {"a\nb\r\n", {"a", "b"}},
        {"a\r\n\r\n", {"a", ""}},
        {"\r\n", {""}},
        {"last line open", {"last line open"}},
        {"a\r\nb\r", {"a", "b"}},
        {"inner\rcr\r\n", {"inner\rcr"}},
        {"  padded  \r\n", {"  padded  "}},
        {"\xD1\xE5\xE2\xE5\xF0\r\n\xB9 5\r\n", {"Север", "№ 5"}},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        const auto lines = ReadTextLines(dir.Write("in.txt", c.bytes));
        ASSERT_TRUE(lines.has_value());
        EXPECT_EQ(*lines, c.lines) << c.bytes;
    }
}

TEST(TextFile, MissingOrUnreadableFileGivesNothing) {
    testsupport::TempDir dir;
    EXPECT_FALSE(ReadTextLines(dir.File("missing.txt")).has_value());
    EXPECT_FALSE(ReadTextLines(dir.path().string()).has_value());
}

TEST(TextFile, WritesEveryLineWithCrLfInCp1251) {
    struct Case {
        Lines lines;
        std::string bytes;
    };
    // The letter é has no CP1251 code and becomes "?" without failing the write. The literal is
    // cut after \xB9 because a hex escape would also swallow the digit 1.
    const Case cases[] = {
        {{}, ""},
        {{"0"}, "0\r\n"},
        {{"a", "", "b"}, "a\r\n\r\nb\r\n"},
        {{"Счетчик №1"},
         "\xD1\xF7\xE5\xF2\xF7\xE8\xEA \xB9"
         "1\r\n"},
        {{"caf\xC3\xA9"}, "caf?\r\n"},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteTextLines(dir.File("out.txt"), c.lines));
        EXPECT_EQ(dir.Read("out.txt"), c.bytes);
    }
}

TEST(TextFile, Cp1251FileRoundTripsByteForByte) {
    std::string bytes;
    for (int b = 0; b < 256; ++b) {
        if (b != '\r' && b != '\n')
            bytes += static_cast<char>(b);
        // 255 % 32 is 31, so the bytes end in CR LF; an open last line would gain one on writing
        // and spoil the comparison.
        if (b % 32 == 31)
            bytes += "\r\n";
    }
    testsupport::TempDir dir;
    const auto lines = ReadTextLines(dir.Write("in.txt", bytes));
    ASSERT_TRUE(lines.has_value());
    ASSERT_TRUE(WriteTextLines(dir.File("out.txt"), *lines));
    EXPECT_EQ(dir.Read("out.txt"), bytes);
}

TEST(TextFile, WriteIntoMissingFolderFails) {
    testsupport::TempDir dir;
    EXPECT_FALSE(WriteTextLines(dir.File("no/such/folder.txt"), {"x"}));
}

}  // namespace
}  // namespace platform
