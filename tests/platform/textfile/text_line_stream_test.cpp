#include "platform/textfile/text_line_stream.h"

#include <gtest/gtest.h>

#include "platform/textfile/text_file.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using Lines = std::vector<std::string>;

// Lines of varying length with Windows-1251 letters, so that line ends fall everywhere in the blocks.
std::string VaryingLines() {
    std::string bytes;
    for (int i = 0; bytes.size() < 300000; ++i)
        bytes += std::string(i % 97, static_cast<char>(i % 2 ? 'x' : '\xD1')) + (i % 5 ? "\r\n" : "\n");
    return bytes + "open end";
}

// Streaming must give exactly the lines of the whole file, wherever the block boundaries fall.
TEST(TextLineStream, GivesTheLinesOfTheWholeFile) {
    const std::string block(65536, 'a');
    const std::string cases[] = {
        "",
        "a\r\nb",
        block.substr(1) + "\r\nnext\r\n",  // CR last in a block, its LF first in the next
        block + "\r",                      // a CR alone at the very end
        block + block + block + "\r\nafter one long line\r\n",
        "\n\n\r\n",
        VaryingLines(),
    };
    testsupport::TempDir dir;
    for (const std::string& bytes : cases) {
        Lines streamed;
        ASSERT_TRUE(StreamTextLines(dir.Write("in.txt", bytes),
                                    [&](const std::string& line) { streamed.push_back(line); }));
        EXPECT_EQ(streamed, SplitTextLines(bytes)) << bytes.size() << " bytes";
    }
}

TEST(TextLineStream, MissingFileOrFolderGivesNothing) {
    testsupport::TempDir dir;
    int lines = 0;
    auto count = [&](const std::string&) { ++lines; };
    EXPECT_FALSE(StreamTextLines(dir.File("missing.txt"), count));
    EXPECT_FALSE(StreamTextLines(dir.path().string(), count));
    EXPECT_EQ(lines, 0);
}

}  // namespace
}  // namespace platform
