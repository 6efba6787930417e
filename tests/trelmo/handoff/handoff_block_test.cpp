#include "trelmo/handoff/handoff_block.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/datetime/ole_date.h"
#include "tests/trelmo/web/meter_tables.h"

namespace trelmo {
namespace {

using ::testing::ElementsAre;
using testsupport::Make_Tables;
using testsupport::Set_Value;

// The lines of a block, each of which must end with CR LF.
std::vector<std::string> Lines(const std::optional<std::string>& block) {
    std::vector<std::string> lines;
    // A missing block gives an empty list, so a comparison with expected lines fails instead of
    // reading an empty optional.
    if (!block)
        return lines;
    EXPECT_TRUE(block->ends_with("\r\n"));
    // For "a\r\nb\r\n" start moves 0, 3, 6 and the loop ends with two lines, without an empty one
    // after the last CR LF. Text without a final CR LF is still taken as a last line.
    for (std::size_t start = 0; start < block->size();) {
        const std::size_t end = block->find("\r\n", start);
        lines.push_back(block->substr(start, end - start));
        start = end == std::string::npos ? block->size() : end + 2;
    }
    return lines;
}

double Stamp() {
    return *platform::EncodeDateTime({2025, 3, 5, 14, 7, 0, 0});
}

// The count 3 is the two parameters plus the status entry. Position 2 in the list {1, 9} is
// catalogue parameter 9, so 5.5 shows up under "Ia".
TEST(HandoffBlockTest, HoldsNameCountTimeEntriesAndStatus) {
    Tables tables = Make_Tables({{"M1", {1, 9}}});
    Set_Value(tables, 1, 1, 230.456);
    Set_Value(tables, 1, 2, 5.5);
    EXPECT_THAT(Lines(Handoff_Block(tables, testsupport::Make_Catalogue(), 1, Stamp())),
                ElementsAre("TI1min_M1", "3", "05.03.2025 14:07:00", "Psum", "230.46", "0", "Ia", "5.50", "0",
                            "error", "0", "0"));
}

TEST(HandoffBlockTest, BadQualityGivesNullAndMarksTheStatusEntry) {
    Tables tables = Make_Tables({{"M1", {1, 9}}});
    Set_Value(tables, 1, 1, 230.0);
    Set_Value(tables, 1, 2, 5.5, kQualityBad);
    EXPECT_THAT(Lines(Handoff_Block(tables, testsupport::Make_Catalogue(), 1, Stamp())),
                ElementsAre("TI1min_M1", "3", "05.03.2025 14:07:00", "Psum", "230.00", "0", "Ia", "NULL", "0",
                            "error", "1", "0"));
}

// The quality is good here, so it is the NULL text itself, not only a bad quality, that must set
// the status entry to 1.
TEST(HandoffBlockTest, TinyValueTurnsNullAndMarksTheStatusEntry) {
    Tables tables = Make_Tables({{"M1", {15}}});
    Set_Value(tables, 1, 1, 0.00005);
    EXPECT_THAT(Lines(Handoff_Block(tables, testsupport::Make_Catalogue(), 1, Stamp())),
                ElementsAre("TI1min_M1", "2", "05.03.2025 14:07:00", "F", "NULL", "0", "error", "1", "0"));
}

TEST(HandoffBlockTest, MeterWithoutParametersHasOnlyTheStatusEntry) {
    const Tables tables = Make_Tables({{"Пустой", {}}});
    EXPECT_THAT(Lines(Handoff_Block(tables, testsupport::Make_Catalogue(), 1, Stamp())),
                ElementsAre("TI1min_Пустой", "1", "05.03.2025 14:07:00", "error", "0", "0"));
}

TEST(HandoffBlockTest, BlanksInTagNamesBecomeUnderscores) {
    Catalogue catalogue = testsupport::Make_Catalogue();
    catalogue.Params[1].Name = "P sum total";
    const Tables tables = Make_Tables({{"M1", {1}}});
    // Index 3 is the first entry's name, right after the three header lines.
    EXPECT_EQ(Lines(Handoff_Block(tables, catalogue, 1, Stamp()))[3], "P_sum_total");
}

TEST(HandoffBlockTest, MeterWithoutNameHasNoBlock) {
    const Tables tables = Make_Tables({{"", {1}}});
    EXPECT_FALSE(Handoff_Block(tables, testsupport::Make_Catalogue(), 1, Stamp()));
}

TEST(HandoffBlockTest, TagOutsideTheTablesIsNull) {
    Tables tables = Make_Tables({{"M1", {1}}});
    tables.Meters[1].Num_Of_Tags_Which_IN_Opros.Set(1, 1'000'000);
    EXPECT_THAT(Lines(Handoff_Block(tables, testsupport::Make_Catalogue(), 1, Stamp())),
                ElementsAre("TI1min_M1", "2", "05.03.2025 14:07:00", "Psum", "NULL", "0", "error", "1", "0"));
}

}  // namespace
}  // namespace trelmo
