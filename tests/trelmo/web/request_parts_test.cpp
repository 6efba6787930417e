// The pieces of request handling that need no socket: splitting the target and the header
// deadlines, on a clock of the test's own.

#include <gtest/gtest.h>

#include "trelmo/web/header_deadlines.h"
#include "trelmo/web/request_target.h"

namespace trelmo {
namespace {

// `document` is a std::string so that an expected path can hold a NUL byte, as the "/%00/x.css"
// case does; `query` is compared as plain text.
struct TargetCase {
    const char* raw;
    std::string document;
    const char* query;
};

class SplitTargetTest : public ::testing::TestWithParam<TargetCase> {};

// The path is decoded once, so "/%252e" gives "/%2e" and not "/."; broken escapes such as "%2" or
// "%zz" stay as they are, and "+" is not turned into a space.
TEST_P(SplitTargetTest, DecodesThePathAndKeepsTheQueryAsSent) {
    const RequestTarget target = Split_Target(GetParam().raw);
    EXPECT_EQ(target.document, GetParam().document);
    EXPECT_EQ(target.query, GetParam().query);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, SplitTargetTest,
    ::testing::Values(TargetCase{"/titek.php?p_ti=M1", "/titek.php", "p_ti=M1"},
                      TargetCase{"/titek.php?p_ti=%4D1+x?y", "/titek.php", "p_ti=%4D1+x?y"},
                      TargetCase{"/%2e%2E/a+b.css", "/../a+b.css", ""}, TargetCase{"/a%2", "/a%2", ""},
                      TargetCase{"/a%zz%4", "/a%zz%4", ""},
                      TargetCase{"/%00/x.css", std::string("/\0/x.css", 8), ""},
                      TargetCase{"/%252e", "/%2e", ""}, TargetCase{"", "", ""}, TargetCase{"?", "", ""}));

using Time = HeaderDeadlines::TimePoint;
// Counts from the clock's epoch, so the tests choose their own "now" and nothing has to sleep.
Time At(int seconds) {
    return Time(std::chrono::seconds(seconds));
}

TEST(HeaderDeadlinesTest, LateConnectionsAreTakenOnceInOrderOfTheirDeadline) {
    HeaderDeadlines deadlines;
    EXPECT_EQ(deadlines.Earliest(), std::nullopt);
    // Await returns true when the new deadline becomes the earliest: 10 is the first one, 12 comes
    // after it, and 5 comes before both.
    EXPECT_TRUE(deadlines.Await(7, At(10)));
    EXPECT_FALSE(deadlines.Await(8, At(12)));
    EXPECT_TRUE(deadlines.Await(9, At(5)));
    EXPECT_EQ(deadlines.Earliest(), At(5));
    EXPECT_EQ(deadlines.Take_Late(At(4)), std::vector<int>{});
    // A deadline equal to the given time is already late: at 10, connection 9 (due at 5) comes
    // before 7 (due at 10), while 8 (due at 12) stays.
    EXPECT_EQ(deadlines.Take_Late(At(10)), (std::vector<int>{9, 7}));
    EXPECT_EQ(deadlines.Take_Late(At(10)), std::vector<int>{});
    EXPECT_EQ(deadlines.Earliest(), At(12));
}

TEST(HeaderDeadlinesTest, HeadersInOrANewDeadlineReplaceTheOldOne) {
    HeaderDeadlines deadlines;
    deadlines.Await(3, At(5));
    deadlines.Await(4, At(5));
    deadlines.Forget(3);
    // Forgetting a connection twice, or one never awaited such as 99, must change nothing for the
    // others.
    deadlines.Forget(3);
    deadlines.Forget(99);
    // The answer was sent: the next request has its own time.
    deadlines.Await(4, At(20));
    // Had the old deadline of 5 survived next to the new one, connection 4 would be returned here.
    EXPECT_EQ(deadlines.Take_Late(At(19)), std::vector<int>{});
    EXPECT_EQ(deadlines.Take_Late(At(20)), std::vector<int>{4});
    EXPECT_EQ(deadlines.Earliest(), std::nullopt);
}

}  // namespace
}  // namespace trelmo
