// Whole generated pages, byte for byte: Windows-1251, CR LF after every line. Set
// TRELMO_UPDATE_GOLDEN=1 to write the fixtures anew after a deliberate change, then read the diff.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>

#include "tests/trelmo/web/page_fixture.h"
#include "trelmo/web/request_handler.h"

namespace trelmo {
namespace {

struct GoldenCase {
    const char* document;
    const char* query;
    const char* fixture;
};

// GoogleTest finds this by argument type and names the case with it in failure messages, instead
// of dumping the bytes of the struct.
void PrintTo(const GoldenCase& c, std::ostream* out) {
    *out << c.document << "?" << c.query;
}

// Binary mode keeps CR LF as it is on any platform. A file that cannot be opened reads as empty,
// so a missing fixture shows up as a mismatch.
std::string Read_File(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PageGoldenTest : public ::testing::TestWithParam<GoldenCase> {
  protected:
    testsupport::PageFixture fixture;
};

TEST_P(PageGoldenTest, MatchesTheFixtureByteForByte) {
    const GoldenCase& c = GetParam();
    const WebAnswer answer = Handle_Request(c.document, c.query, WebSite{"/nonexistent", fixture.source});
    EXPECT_EQ(answer.content_type, "text/html");
    EXPECT_EQ(answer.cache_control, "no-cache");
    const std::filesystem::path golden = testsupport::Golden_File(c.fixture);
    // The temporary stream is closed at the end of the statement, so the comparison below already
    // reads the new file; an updating run compares the page with what it has just written.
    if (std::getenv("TRELMO_UPDATE_GOLDEN") != nullptr)
        std::ofstream(golden, std::ios::binary) << answer.Content();
    EXPECT_EQ(answer.Content(), Read_File(golden)) << golden;
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PageGoldenTest,
    ::testing::Values(GoldenCase{"/titek.php", "", "titek.html"},
                      GoldenCase{"/titek.php", "p_ti=M2", "titek_m2.html"},
                      GoldenCase{"/tstek.php", "", "tstek.html"},
                      GoldenCase{"/config.php", "", "config.html"}, GoldenCase{"/reg.php", "", "reg.html"},
                      GoldenCase{"/arch.php", "", "arch.html"}),
    [](const auto& info) {
        // Test names may not contain a dot: "titek_m2.html" becomes "titek_m2". Fixture names must
        // therefore differ before the dot.
        return std::string(info.param.fixture).substr(0, std::string(info.param.fixture).find('.'));
    });

}  // namespace
}  // namespace trelmo
