#pragma once
// A readable record of a polling run: frames on the wire and publications, in order, compared with
// a golden file under tests/trelmo/meter/transcripts. Set TRELMO_UPDATE_GOLDEN=1 to rewrite the
// golden files from the current run.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace trelmo {

struct Transcript {
    std::vector<std::string> lines;

    void Add(std::string line) { lines.push_back(std::move(line)); }
    std::string Text() const {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        return text;
    }
};

// A frame with its carriage return shown, so transcripts stay one line per frame.
inline std::string Show_Frame(const std::string& frame) {
    std::string shown;
    for (char c : frame)
        shown += c == '\r' ? std::string("<CR>") : std::string(1, c);
    return shown;
}

inline void Expect_Golden(const Transcript& transcript, const std::string& name) {
    const char* source = std::getenv("TRELMO_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "TRELMO_SOURCE_DIR is not set";
    const std::string path = std::string(source) + "/tests/trelmo/meter/transcripts/" + name + ".dat";
    if (const char* update = std::getenv("TRELMO_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary) << transcript.Text();
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "missing golden file " << path;
    const std::string expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(expected, transcript.Text()) << "golden file " << path;
}

}  // namespace trelmo
