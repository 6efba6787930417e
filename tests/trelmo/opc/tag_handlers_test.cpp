/*
 * Exercises tag reads and writes through the root object, against in-memory tables, a clock that
 * moves only when told and polling threads that never start. A test puts a number, text or quality
 * flag into the tables, reads or writes the node at a chosen time, then checks the value, quality
 * and stamp left in it. Nodes remember their last value between reads, so the order of steps
 * inside a test matters. Write tests that expect a request to reach a thread call Start_Run first.
 */
#include "trelmo/opc/tag_handlers.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/com/utf16.h"
#include "tests/trelmo/opc/tag_fixture.h"

namespace trelmo {
namespace {

using platform::Variant;
using testing::kClock;
using testing::kPsum;
using testing::kRelay;
using testing::kSerial;

// Quarter-day fractions are exact in binary, so the stamps can be compared with EXPECT_EQ and no
// tolerance.
constexpr double kT1 = 46000.25;
constexpr double kT2 = 46000.50;
constexpr double kT3 = 46000.75;

class TagHandlers : public ::testing::Test {
  protected:
    // The list must be filled before the address space is built, since the fixture's Load copies
    // it into the tables during the build.
    TagHandlers() {
        f.meter_list = {{"m1", {kPsum, kSerial, kRelay, kClock}}};
        f.root.InitAddressSpace();
    }

    // A device read at `now`; returns the node's value fields afterwards.
    sOPCNodeValue Read(const std::string& item_id, double now) {
        // The clock is set before the read because a changed node takes its stamp from it. The
        // result is a copy, so a later read does not alter a value a test already holds.
        f.clock.now = now;
        sOPCNode& node = f.Node(item_id);
        f.root.ItemRead(node, "", platform::VT_EMPTY);
        return node.Value();
    }
    // The requested type matters: the same cancel leaves different marks on the telephone group
    // under VT_BOOL and VT_EMPTY.
    void Write(const std::string& item_id, const Variant& value, platform::VARTYPE requested, double now) {
        f.clock.now = now;
        f.root.ItemWrite(f.Node(item_id), value.get(), "", requested);
    }
    // The node's Ident indexes Values, StrValues and Tags alike, so Cell, Flag and the direct text
    // writes reach the same tag.
    double& Cell(const std::string& item_id) { return f.tables.Values[f.Tag(item_id)]; }
    int32_t& Flag(const std::string& item_id) { return f.tables.Tags[f.Tag(item_id)].Quality; }

    // The current run: one thread serving m1 at position 2, behind a telephone number.
    TOpros_device& Start_Run() {
        // A blank meter fills position 1, so m1 is meter 1 in the tables but position 2 in the
        // thread; a mix-up of the two numbers would show. The thread gets its own copy of the
        // meter, which is why tests look at Meter_Copy(2) and not at the tables.
        f.run.push_back(testing::Make_Idle_Thread(
            f.thread_context, testing::Plan_Of(1, {TSET4TM{}, f.tables.Meters[1]},
                                               {{"+79000000000", ""}, {"+79001234567", ""}})));
        return *f.run.back();
    }

    testing::TagFixture f;
};

TEST_F(TagHandlers, NumericValueIsStampedOnlyWhenValueOrFlagChanges) {
    Cell("m1.Psum") = 12.5;
    sOPCNodeValue v = Read("m1.Psum", kT1);
    EXPECT_EQ(v.CurrentValue.vt(), platform::VT_R8);
    EXPECT_EQ(v.CurrentValue.get().dblVal, 12.5);
    // After a read BeforeValue already equals the new value, not the one that was there earlier.
    EXPECT_EQ(v.BeforeValue.get().dblVal, 12.5);
    EXPECT_EQ(v.Quality, platform::OPC_QUALITY_GOOD);
    EXPECT_EQ(v.LastUpdate, kT1);

    EXPECT_EQ(Read("m1.Psum", kT2).LastUpdate, kT1);  // same value, same flag

    // Only the flag differs from the previous read, and that alone is enough for a new stamp.
    Flag("m1.Psum") = kQualityBad;
    v = Read("m1.Psum", kT2);
    EXPECT_EQ(v.Quality, platform::OPC_QUALITY_BAD);
    EXPECT_EQ(v.LastUpdate, kT2);

    Cell("m1.Psum") = 13;
    v = Read("m1.Psum", kT3);
    EXPECT_EQ(v.CurrentValue.get().dblVal, 13.0);
    EXPECT_EQ(v.LastUpdate, kT3);
}

TEST_F(TagHandlers, TextParameterChangesOnlyWithItsText) {
    f.tables.StrValues[f.Tag("m1.Serial")] = "Праздник 1";
    sOPCNodeValue v = Read("m1.Serial", kT1);
    EXPECT_EQ(v.CurrentValue.vt(), platform::VT_BSTR);
    EXPECT_EQ(platform::Utf16ToUtf8(v.CurrentValue.get().bstrVal), "Праздник 1");
    EXPECT_EQ(v.Quality, platform::OPC_QUALITY_GOOD);

    // The flag turning bad is not seen while the text stays.
    Flag("m1.Serial") = kQualityBad;
    v = Read("m1.Serial", kT2);
    EXPECT_EQ(v.Quality, platform::OPC_QUALITY_GOOD);
    EXPECT_EQ(v.LastUpdate, kT1);

    // The flag has been bad since the previous step, but it reaches the node only now, together
    // with the new text.
    f.tables.StrValues[f.Tag("m1.Serial")] = "Праздник 2";
    v = Read("m1.Serial", kT3);
    EXPECT_EQ(v.Quality, platform::OPC_QUALITY_BAD);
    EXPECT_EQ(v.LastUpdate, kT3);
}

TEST_F(TagHandlers, BooleanHoldingTwoReadsFalseAndIsRestampedOnEveryRead) {
    Cell("m1.Relay") = 2;
    // The cell stays at 2 throughout, yet the stamp follows the clock from kT1 to kT3.
    for (const double now : {kT1, kT2, kT3}) {
        const sOPCNodeValue v = Read("m1.Relay", now);
        EXPECT_EQ(v.CurrentValue.vt(), platform::VT_BOOL);
        EXPECT_EQ(v.CurrentValue.get().boolVal, platform::VARIANT_FALSE);
        EXPECT_EQ(v.LastUpdate, now);
    }
    Cell("m1.Relay") = 1;
    // With 1 in the cell the usual rule is back: the change to true is stamped, and the next read
    // keeps that stamp. The clock has gone back from kT3 to kT1 and the stamp goes with it.
    EXPECT_EQ(Read("m1.Relay", kT1).CurrentValue.get().boolVal, platform::VARIANT_TRUE);
    EXPECT_EQ(Read("m1.Relay", kT2).LastUpdate, kT1);
}

TEST_F(TagHandlers, DateParameterIsADateWithItsNumberKeptBefore) {
    Cell("m1.Clock") = 45000.5;
    const sOPCNodeValue v = Read("m1.Clock", kT1);
    EXPECT_EQ(v.CurrentValue.vt(), platform::VT_DATE);
    EXPECT_EQ(v.CurrentValue.get().date, 45000.5);
    // The date is compared through its plain number, so the differing variant types do not count
    // as a change and the second read keeps kT1.
    EXPECT_EQ(v.BeforeValue.vt(), platform::VT_R8);
    EXPECT_EQ(Read("m1.Clock", kT2).LastUpdate, kT1);
}

TEST_F(TagHandlers, AlarmIsGoodWhileTheParametersAreBad) {
    Cell("m1.Alarm") = 1;
    Flag("m1.Alarm") = kQualityGood;
    // A bad flag does not empty the value: the 0 is still delivered, marked bad. Alarm has a tag
    // and flag of its own.
    Cell("m1.Psum") = 0;
    Flag("m1.Psum") = kQualityBad;
    const sOPCNodeValue alarm = Read("m1.Alarm", kT1);
    EXPECT_EQ(alarm.CurrentValue.get().boolVal, platform::VARIANT_TRUE);
    EXPECT_EQ(alarm.Quality, platform::OPC_QUALITY_GOOD);
    const sOPCNodeValue psum = Read("m1.Psum", kT1);
    EXPECT_EQ(psum.CurrentValue.get().dblVal, 0.0);
    EXPECT_EQ(psum.Quality, platform::OPC_QUALITY_BAD);
}

TEST_F(TagHandlers, WriteTrueToNeverReadOprosDevRequestsAPollAndStaysOutOfService) {
    TOpros_device& thread = Start_Run();
    // No read comes first, so the node still has its initial quality; the write sets the value and
    // the stamp but leaves the quality alone.
    Write("m1.Opros_DEV", Variant(true), platform::VT_BOOL, kT1);

    EXPECT_TRUE(thread.Meter_Copy(2)->Must_Opros_Data);
    EXPECT_TRUE(thread.Must_opros_thread);
    EXPECT_TRUE(thread.Telephone_Groups()[2].Must_connect);
    EXPECT_FALSE(thread.Telephone_Groups()[1].Must_connect);
    EXPECT_EQ(Cell("m1.Opros_DEV"), 1.0);
    // The write also records where the meter was found in the run: thread 1, position 2.
    const TIndent& tag = f.tables.Tags[f.Tag("m1.Opros_DEV")];
    EXPECT_EQ(tag.Nomer_Th, 1);
    EXPECT_EQ(tag.NomerPC_in_thread, 2);

    // The written value equals the table and 28 is neither good nor bad: reads change nothing.
    const sOPCNodeValue v = Read("m1.Opros_DEV", kT2);
    EXPECT_EQ(v.CurrentValue.get().boolVal, platform::VARIANT_TRUE);
    EXPECT_EQ(v.Quality, platform::OPC_QUALITY_OUT_OF_SERVICE);
    EXPECT_EQ(v.LastUpdate, kT1);
}

TEST_F(TagHandlers, WriteWhilePollingIsOffChangesNothing) {
    Cell("m1.Opros_DEV") = 0;
    // This read gives the node a known false value and good quality, so that an effect of the
    // write would be visible. The run is empty because Start_Run is not called.
    Read("m1.Opros_DEV", kT1);
    Write("m1.Opros_DEV", Variant(true), platform::VT_BOOL, kT2);
    const sOPCNodeValue v = f.Node("m1.Opros_DEV").Value();
    EXPECT_EQ(v.CurrentValue.get().boolVal, platform::VARIANT_FALSE);
    EXPECT_EQ(v.Quality, platform::OPC_QUALITY_GOOD);
    EXPECT_EQ(Cell("m1.Opros_DEV"), 0.0);
}

TEST_F(TagHandlers, WriteAsNumberRequestsWithMinusOneAndCancelsWithZero) {
    TOpros_device& thread = Start_Run();
    // With VT_EMPTY requested the node keeps the number as a VT_I4. Minus one is also the numeric
    // form of VARIANT_TRUE.
    Write("m1.Opros_DEV", Variant(int32_t{-1}), platform::VT_EMPTY, kT1);
    EXPECT_TRUE(thread.Meter_Copy(2)->Must_Opros_Data);
    EXPECT_TRUE(thread.Telephone_Groups()[2].Must_connect);
    EXPECT_EQ(f.Node("m1.Opros_DEV").Value().CurrentValue.get().lVal, -1);

    Write("m1.Opros_DEV", Variant(int32_t{0}), platform::VT_EMPTY, kT2);
    EXPECT_FALSE(thread.Meter_Copy(2)->Must_Opros_Data);
    // Zero written as a number takes back the telephone mark too, unlike false written as a
    // boolean.
    EXPECT_FALSE(thread.Telephone_Groups()[2].Must_connect);
    const sOPCNodeValue v = f.Node("m1.Opros_DEV").Value();
    EXPECT_EQ(v.CurrentValue.vt(), platform::VT_I4);
    EXPECT_EQ(v.LastUpdate, kT2);
}

TEST_F(TagHandlers, WriteFalseAsBooleanCancelsButKeepsTheCallMarked) {
    TOpros_device& thread = Start_Run();
    Write("m1.Opros_DEV", Variant(true), platform::VT_BOOL, kT1);
    Write("m1.Opros_DEV", Variant(false), platform::VT_BOOL, kT2);
    EXPECT_FALSE(thread.Meter_Copy(2)->Must_Opros_Data);
    // The mark on group 2 is left from the first write; only the meter's own request is withdrawn.
    EXPECT_TRUE(thread.Telephone_Groups()[2].Must_connect);
}

TEST_F(TagHandlers, FailingHandlersAreCaught) {
    Cell("m1.Psum") = 5;
    Read("m1.Psum", kT1);
    // Replacing the bound handlers makes each call throw. The good read of 5 beforehand shows that
    // a failed read drops the old value instead of keeping it.
    f.root.OnRead = [](sOPCNode&, const std::string&, platform::VARTYPE) {
        throw std::runtime_error("read");
    };
    f.root.OnWrite = [](sOPCNode&, const platform::VARIANT&, const std::string&, platform::VARTYPE) {
        throw std::runtime_error("write");
    };

    const sOPCNodeValue v = Read("m1.Psum", kT2);
    EXPECT_TRUE(v.CurrentValue.empty());
    EXPECT_EQ(v.Quality, platform::OPC_QUALITY_OUT_OF_SERVICE);
    EXPECT_EQ(v.LastUpdate, kT2);

    EXPECT_NO_THROW(Write("m1.Opros_DEV", Variant(true), platform::VT_BOOL, kT3));
}

TEST_F(TagHandlers, ReadOfATagOutsideTheTablesTurnsOutOfService) {
    // Cutting Tags to 700 entries leaves the number of m1.Psum past the end. The node then looks
    // as it does after a throwing handler, so Flag must not be used on this item from here on.
    f.tables.Tags.resize(700);
    const sOPCNodeValue v = Read("m1.Psum", kT1);
    EXPECT_TRUE(v.CurrentValue.empty());
    EXPECT_EQ(v.Quality, platform::OPC_QUALITY_OUT_OF_SERVICE);
    EXPECT_EQ(v.LastUpdate, kT1);
}

// What a watch's refresh hands its reader: the positions and the node values it left.
struct TakenValues final : NodeReader {
    void Take(std::size_t position, sOPCNodeValue& node) override {
        positions.push_back(position);
        // VT_R8 and VT_DATE both hold a double in the same union, so dblVal serves for Psum and
        // Clock; a text node could not be recorded this way.
        values.push_back(node.CurrentValue.get().dblVal);
        stamps.push_back(node.LastUpdate);
    }
    std::vector<std::size_t> positions;
    std::vector<double> values;
    std::vector<double> stamps;
};

// A batch of reads (a subscription's tick) asks the clock once, whatever it changes, and a watch
// hands over exactly the nodes it lists, as it left them.
TEST_F(TagHandlers, ABatchOfReadsStampsEveryChangedNodeWithOneClockReading) {
    const std::vector<sOPCNode*> nodes{&f.Node("m1.Psum"), &f.Node("m1.Clock"), &f.Node("m1.Serial")};
    // The watch leaves out Serial, and its positions count within its own list: 0 is Psum, 1 is
    // Clock.
    const std::unique_ptr<NodeWatch> watch = f.root.Watch({&f.Node("m1.Psum"), &f.Node("m1.Clock")});
    f.clock.now = kT1;
    TakenValues first;
    std::vector<std::size_t> changed;
    watch->Refresh(changed, first);
    // The first refresh lists both nodes although no test value has been put in their cells yet.
    EXPECT_EQ(changed, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(first.positions, changed);

    Cell("m1.Psum") = 7;
    Cell("m1.Clock") = 45000.5;
    f.tables.StrValues[f.Tag("m1.Serial")] = "S-1";
    f.clock.now = kT2;
    // The count is cleared to drop the readings of the first refresh; three nodes then change on a
    // single reading.
    f.clock.readings = 0;
    f.root.ItemsRead(nodes);
    EXPECT_EQ(f.clock.readings, 1);
    for (sOPCNode* node : nodes)
        EXPECT_EQ(node->Value().LastUpdate, kT2) << node->stItemID;

    // The read changed the nodes since the watch's refresh: listed, with no new reading.
    f.clock.now = kT3;
    f.clock.readings = 0;
    // Take appends, so each refresh needs a fresh reader.
    TakenValues second;
    watch->Refresh(changed, second);
    EXPECT_EQ(f.clock.readings, 0);
    EXPECT_EQ(second.positions, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(second.values[0], 7);
    EXPECT_EQ(second.stamps, (std::vector<double>{kT2, kT2}));

    // Only Psum differs now, so position 1 is missing and the new stamp costs one clock reading,
    // kT3.
    Cell("m1.Psum") = 8;
    TakenValues third;
    watch->Refresh(changed, third);
    EXPECT_EQ(f.clock.readings, 1);
    EXPECT_EQ(third.positions, (std::vector<std::size_t>{0}));
    EXPECT_EQ(third.values, (std::vector<double>{8}));
    EXPECT_EQ(third.stamps, (std::vector<double>{kT3}));
}

}  // namespace
}  // namespace trelmo
