/*
 * Publishes single results of a polling thread through Out_To_OPC_Main and checks what reaches the
 * tag tables, the grid and the returned list of filled parameters. The fixture holds one meter
 * with five selected parameters, once in the tables and once as the thread's own copy. A test sets
 * up the shared answer state, calls Publish and then reads values and qualities by tag number. The
 * grid is a recorder, so cells that were not written can be told from cells written empty.
 */
#include "trelmo/app/value_bridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>

#include "tests/trelmo/model/model_test_support.h"

namespace trelmo {
namespace {

// Catalogue numbers of the selected parameters: a group answer of the powers (Pa, which brings Qc
// along), a current (another group), a holiday text and a Boolean-free numeric entry.
constexpr int32_t kPa = 2;
constexpr int32_t kQc = 8;
constexpr int32_t kIa = 9;
constexpr int32_t kHoliday = 99;
constexpr int32_t kEnergy = 17;

class RecordingGrid final : public GridWriter {
  public:
    int32_t Selected_Meter() const override { return selected; }
    bool Showing() const override { return showing; }
    int32_t Row_Count() const override { return rows; }
    void Set_Cell(int32_t column, int32_t row, const std::string& text) override {
        cells[{column, row}] = text;
    }
    // "(unset)" differs from an empty text on purpose: clearing a marker writes "", which must not
    // look like a cell left alone.
    std::string Cell(int32_t column, int32_t row) const {
        const auto cell = cells.find({column, row});
        return cell == cells.end() ? "(unset)" : cell->second;
    }

    // Meter numbers start at 1, so with 0 no meter matches until a test selects one.
    int32_t selected = 0;
    bool showing = true;
    int32_t rows = 10;
    std::map<std::pair<int32_t, int32_t>, std::string> cells;
};

class ValueBridgeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Build_Catalogue(catalogue, false);
        tables.Resize_Meters(1);
        TSET4TM& meter = tables.Meters[1];
        meter.Name = "M1";
        meter.Kol_Params = 5;
        const int32_t selected[] = {kPa, kQc, kIa, kHoliday, kEnergy};
        // Selection indexes count from 1 and the array from 0. Index 1 is Pa, 2 Qc, 3 Ia, 4 the
        // holiday text and 5 the energy; the tests pass these indexes to Tag().
        for (int32_t j = 1; j <= 5; ++j)
            meter.Numbers_Of_Params_Which_IN_Opros.Set(static_cast<std::size_t>(j), selected[j - 1]);
        testing::NumberTags(tables);

        // Copied after NumberTags, so the copy carries the same tag numbers as the table; an
        // earlier copy would lack them.
        copy = meter;
        copy.NomerPC = 1;
        copy.NomerPC_in_Thread = 1;
    }

    int32_t Tag(int32_t j) const {
        return tables.Meters[1].Num_Of_Tags_Which_IN_Opros[static_cast<std::size_t>(j)];
    }
    double& Value(int32_t tag) { return tables.Values[static_cast<std::size_t>(tag)]; }
    int32_t Quality(int32_t tag) const { return tables.Tags[static_cast<std::size_t>(tag)].Quality; }

    // G is the catalogue number; the alarm and call state items pass selection index 0. The text
    // is replaced on each call, while Alarm, FlagError and E_peresch keep what the test set last.
    // The copy goes in by pointer, so a test can change it between calls.
    void Publish(int32_t G, double value, int32_t tag, int32_t selection_index,
                 const std::string& text = {}) {
        answer.New_String_ValueInThread = text;
        result = Out_To_OPC_Main(BridgeTarget{tables, catalogue, grid},
                                 Publication{{1, 1}, 1, &copy, G, value, tag, selection_index, answer});
    }
    // The last publication listed catalogue number L as filled.
    bool Filled(int32_t L) const {
        return std::find(result.filled.begin(), result.filled.end(), L) != result.filled.end();
    }

    Catalogue catalogue;
    Tables tables;
    RecordingGrid grid;
    TSET4TM copy;  // the publishing thread's copy of the meter
    AnswerState answer;
    PublishResult result;
};

TEST_F(ValueBridgeTest, GroupAnswerFillsLinkedSelectedParametersAndMarksThem) {
    // Each value names its own index: 20 can only come from place 2 and 80 only from place 8.
    for (int k = 1; k <= 8; ++k)
        answer.E_peresch[static_cast<std::size_t>(k)] = 10.0 * k;
    // Starting from "not read" shows which tags the publication marks and that Ia's is left as it
    // was.
    for (const int32_t tag : {Tag(1), Tag(2), Tag(3)})
        tables.Tags[static_cast<std::size_t>(tag)].Quality = kQualityNotRead;

    Publish(kPa, 20.0, Tag(1), 1);

    EXPECT_EQ(Value(Tag(1)), 20.0);  // answer value 2 feeds Pa
    EXPECT_EQ(Value(Tag(2)), 80.0);  // answer value 8 feeds Qc
    EXPECT_EQ(Quality(Tag(1)), kQualityGood);
    EXPECT_EQ(Quality(Tag(2)), kQualityGood);
    EXPECT_TRUE(Filled(kPa));
    EXPECT_TRUE(Filled(kQc));
    // The currents come with another answer: untouched.
    EXPECT_FALSE(Filled(kIa));
    EXPECT_EQ(Value(Tag(3)), 0.0);
    EXPECT_EQ(Quality(Tag(3)), kQualityNotRead);
}

TEST_F(ValueBridgeTest, FailedGroupAnswerMarksEveryFilledParameterBad) {
    answer.Alarm = true;
    // Only Pa is published, but Qc is filled from the same answer and has to share its bad
    // quality.
    Publish(kPa, 0.0, Tag(1), 1);
    EXPECT_EQ(Quality(Tag(1)), kQualityBad);
    EXPECT_EQ(Quality(Tag(2)), kQualityBad);
}

TEST_F(ValueBridgeTest, AlarmIsAlwaysGoodWhileParametersFollowTheThreadsAlarm) {
    const TSET4TM& meter = tables.Meters[1];
    answer.Alarm = true;
    Publish(0, 1.0, meter.Alarm_Tag_OPC, 0);
    Publish(kEnergy, 0.0, Tag(5), 5);
    EXPECT_EQ(Value(meter.Alarm_Tag_OPC), 1.0);
    EXPECT_EQ(Quality(meter.Alarm_Tag_OPC), kQualityGood);
    EXPECT_EQ(Quality(Tag(5)), kQualityBad);

    // The bad quality does not stick: the next publication without an alarm makes the same tag
    // good again.
    answer.Alarm = false;
    Publish(kEnergy, 12.5, Tag(5), 5);
    EXPECT_EQ(Value(Tag(5)), 12.5);
    EXPECT_EQ(Quality(Tag(5)), kQualityGood);
}

TEST_F(ValueBridgeTest, TextEntriesKeepTheirTextAndNumbersLeaveTextsAlone) {
    Publish(kHoliday, 0.0, Tag(4), 4, "01.05");
    // The kind of catalogue entry decides whether a text is stored, not whether the answer brings
    // one.
    Publish(kEnergy, 3.0, Tag(5), 5, "not for a number");
    EXPECT_EQ(tables.StrValues[static_cast<std::size_t>(Tag(4))], "01.05");
    EXPECT_EQ(tables.StrValues[static_cast<std::size_t>(Tag(5))], "");
}

TEST_F(ValueBridgeTest, CallStateItemsAreStoredGoodWhateverTheThread) {
    const int32_t item_tag = tables.Meters[1].date_opros_ch_Tag_OPC + 1;  // the spare number
    tables.Tags[static_cast<std::size_t>(item_tag)].Quality = kQualityNotRead;
    answer.Alarm = true;
    // 2 * 700 + 1 = 1401 is none of the meter's selected parameters, so the set alarm does not
    // make this item bad.
    Publish(2 * 700 + 1, 1.0, item_tag, 0);
    EXPECT_EQ(Value(item_tag), 1.0);
    EXPECT_EQ(Quality(item_tag), kQualityGood);
}

TEST_F(ValueBridgeTest, TagsOutsideTheTablesAreNotStored) {
    // The size is the first index past the end. The loop expects nothing by itself; it passes if
    // no call reads or writes outside the tables in a way that breaks the run.
    const auto size = static_cast<int32_t>(tables.Values.size());
    for (const int32_t tag : {0, -5, size, size + 700}) {
        Publish(kEnergy, 1.0, tag, 5);
        Publish(900, 1.0, tag, 0);
    }
    // A group answer whose linked tag lies outside the tables fills nothing there.
    copy.Num_Of_Tags_Which_IN_Opros.Set(2, size + 1);
    Publish(kPa, 1.0, Tag(1), 1);
    EXPECT_FALSE(Filled(kQc));
}

TEST_F(ValueBridgeTest, SelectedMetersRowsShowValueStatusFlagAndMarker) {
    grid.selected = 1;
    answer.FlagError = 0x2A;
    answer.sr = std::string("~\x01", 2);
    for (int k = 1; k <= 8; ++k)
        answer.E_peresch[static_cast<std::size_t>(k)] = k + 0.5;
    // A parameter's row is its selection index plus 1, so index 5 writes row 6. Columns 3 to 7
    // take value, quality, marker, error flag in hex and answer bytes.
    Publish(kEnergy, 1234.567, Tag(5), 5);
    EXPECT_EQ(grid.Cell(3, 6), "1234.57");
    EXPECT_EQ(grid.Cell(4, 6), "Good");
    EXPECT_EQ(grid.Cell(6, 6), "2A");
    EXPECT_EQ(grid.Cell(5, 6), "*");
    EXPECT_EQ(grid.Cell(5, 5), "");  // the marker of the row above is cleared

    // A group answer writes the linked rows with four decimals and the answer's bytes.
    Publish(kPa, 2.5, Tag(1), 1);
    EXPECT_EQ(grid.Cell(3, 3), "8.5000");  // Qc, selection index 2
    EXPECT_EQ(grid.Cell(7, 3), "7E 01 ");

    // Emptied first, so that an empty map proves that neither a hidden grid nor another selected
    // meter gets a cell.
    grid.cells.clear();
    grid.showing = false;
    Publish(kEnergy, 1.0, Tag(5), 5);
    EXPECT_TRUE(grid.cells.empty());
    grid.showing = true;
    grid.selected = 2;
    Publish(kEnergy, 1.0, Tag(5), 5);
    EXPECT_TRUE(grid.cells.empty());
}

}  // namespace
}  // namespace trelmo
