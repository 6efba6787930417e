// The operator's edits as the window hands them to the program: where a new meter goes, and the
// modem table seen through copies.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/trelmo/app/polling_test_support.h"
#include "trelmo/app/operator_services.h"

namespace trelmo {
namespace {

using ::testing::ElementsAreArray;

class OperatorServicesTest : public ::testing::Test {
  protected:
    std::vector<std::string> Meter_Names() const {
        const Tables& tables = program.View().tables;
        std::vector<std::string> names;
        // Meter slots count from 1, so the loop includes Kol_SET4TM itself.
        for (int32_t slot = 1; slot <= tables.Kol_SET4TM; ++slot)
            names.push_back(tables.Meters[static_cast<std::size_t>(slot)].Name);
        return names;
    }
    std::vector<std::string> Modem_Names() const {
        std::vector<std::string> names;
        for (const TGSMmodem& modem : program.Modems())
            names.push_back(modem.Name);
        return names;
    }
    int32_t Add_Modem(const std::string& Name) {
        // The new modem is filled in by the callback. The result is 0 when the table is full,
        // which no real slot can be.
        return program.Add_Modem([&](TGSMmodem& modem, int32_t) { modem.Name = Name; });
    }

    testsupport::TempDir dir;
    testing::SteppingClock clock;
    testing::QueuedMainThreadCall call;
    // Declared last because its initializer uses the three members above.
    OperatorServices program{dir.path(), clock, call};
};

TEST_F(OperatorServicesTest, NewMeterGoesAfterTheSelectedMeterElseLast) {
    struct Case {
        int row_selected;
        int32_t slot;
        std::vector<std::string> names;
    };
    // Rows count from 0 and slots from 1: row 1 is B in slot 2, so the new meter takes slot 3 and
    // C moves on to 4. Row 5 lies past the three meters, so the new one goes last, as with no
    // selection.
    const Case cases[] = {
        {-1, 4, {"A", "B", "C", "N"}},  // nothing selected
        {0, 2, {"A", "N", "B", "C"}},  {1, 3, {"A", "B", "N", "C"}},
        {2, 4, {"A", "B", "C", "N"}},  // the last meter
        {5, 4, {"A", "B", "C", "N"}},  // a modem row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row_selected);
        // All cases share one program, so the meters of the case before are deleted first.
        while (program.View().tables.Kol_SET4TM > 0)
            program.Delete_Meter(1);
        for (const char* Name : {"A", "B", "C"})
            program.Add_Meter(-1, [&](TSET4TM& meter, TNomerTelefona&, int32_t) { meter.Name = Name; });
        int32_t count_seen = 0;
        const int32_t slot =
            program.Add_Meter(c.row_selected, [&](TSET4TM& meter, TNomerTelefona&, int32_t count) {
                meter.Name = "N";
                count_seen = count;
            });
        EXPECT_EQ(slot, c.slot);
        // The count handed to the callback already includes the new meter: 3 + 1 = 4.
        EXPECT_EQ(count_seen, 4);
        EXPECT_THAT(Meter_Names(), ElementsAreArray(c.names));
    }
}

TEST_F(OperatorServicesTest, ModemCopiesFollowTheCountAndAFullTableTakesNoMore) {
    EXPECT_TRUE(program.Modems().empty());
    for (const char* Name : {"M1", "M2", "M3"})
        Add_Modem(Name);
    EXPECT_THAT(Modem_Names(), ElementsAreArray({"M1", "M2", "M3"}));
    EXPECT_EQ(program.Modem(2).Name, "M2");

    program.Delete_Modem(1);  // the last one takes its place
    EXPECT_THAT(Modem_Names(), ElementsAreArray({"M3", "M2"}));
    // Two modems remain after the deletion, so the callback sees a count of 2 and the name becomes
    // "M2/2".
    program.Change_Modem(2,
                         [](TGSMmodem& modem, int32_t count) { modem.Name = "M2/" + std::to_string(count); });
    EXPECT_EQ(program.Modem(2).Name, "M2/2");

    while (program.Modem_Count() < kMaxModems)
        Add_Modem("more");
    EXPECT_EQ(Add_Modem("one too many"), 0);
    EXPECT_EQ(program.Modem_Count(), kMaxModems);
    EXPECT_EQ(program.Modems().size(), static_cast<std::size_t>(kMaxModems));
    // The refused modem has not overwritten the last entry either.
    EXPECT_EQ(program.Modems().back().Name, "more");
}

}  // namespace
}  // namespace trelmo
