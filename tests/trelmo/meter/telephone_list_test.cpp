/*
 * Checks how Make_Telef_List gathers meters that share a telephone number into groups, using one
 * input list that has repeated, unique and empty numbers.
 */
#include "trelmo/meter/telephone_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trelmo {
namespace {

TEST(TelephoneListTest, MetersJoinTheFirstGroupWithTheirNumber) {
    const std::vector<TNomerTelefona> phones = {
        {}, {"111", "a"}, {"222", "b"}, {"111", "c"}, {"", ""}, {"222", "d"}, {}};
    const std::vector<TGroupTelefons> groups = Make_Telef_List(phones, 5);
    ASSERT_EQ(groups.size(), 4u);
    struct Expected {
        std::string number;
        std::string init;
        std::vector<int32_t> slots;
    };
    // Meters 1 and 3 share 111, so one group holds both and keeps the "a" of the first. Each slot
    // list starts with a filler 0, hence the minus one below.
    const Expected expected[] = {{"111", "a", {0, 1, 3}}, {"222", "b", {0, 2, 5}}, {"", "", {0, 4}}};
    for (std::size_t r = 1; r < groups.size(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(groups[r].NomerTelefona, expected[r - 1].number);
        EXPECT_EQ(groups[r].Strokainicializacii, expected[r - 1].init);
        EXPECT_EQ(groups[r].arr, expected[r - 1].slots);
        EXPECT_EQ(groups[r].Kol_dev_on_telefon, static_cast<int32_t>(expected[r - 1].slots.size()) - 1);
    }
}

}  // namespace
}  // namespace trelmo
