/*
 * Builds the tree of OPC nodes from a meter list and checks its item IDs, tag numbers, lookups and
 * behaviour under failure and concurrent clients. InitAddressSpace runs the handler in
 * OnInitAddressSpace, which adds branches, leaves and properties; TagFixture supplies one that
 * turns its meter_list into nodes and sizes the shared tables to match. The build happens once per
 * root, on the main thread, and a client arriving meanwhile has to wait for it. If it cannot be
 * done, a placeholder leaf carries the message to the client.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

#include "tests/trelmo/opc/tag_fixture.h"
#include "trelmo/opc/opc_root.h"
#include "trelmo/opc/tag_tree.h"

namespace trelmo {
namespace {

using testing::kClock;
using testing::kPsum;
using testing::kRelay;
using testing::kSerial;
using testing::TagFixture;

// The fixed part of a node; its starting value and quality are the same for all nodes and are
// checked in the loop.
struct ExpectedNode {
    std::string item_id;
    int32_t Ident;
    int32_t Parent;
    int32_t NodeType;
    platform::VARTYPE type;
    platform::DWORD rights;
};

constexpr platform::DWORD R = platform::OPC_READABLE;
constexpr platform::DWORD RW = platform::OPC_READABLE | platform::OPC_WRITEABLE;

TEST(AddressSpace, OneBranchPerMeterWithItsLeavesInOrder) {
    TagFixture f;
    f.meter_list = {{"m1", {kPsum, kSerial}}, {"m2", {kRelay, kClock, kPsum}}, {"", {}}};
    f.root.InitAddressSpace();

    // A meter uses five numbers plus one per parameter: branch, Alarm, Opros_DEV, Date_Last_opros
    // and a spare. With two parameters m1 takes 701 to 707, so m2 starts at 708; its three
    // parameters move the third meter to 716. Opros_DEV is the only leaf a client may write.
    const std::vector<ExpectedNode> expected = {
        {"m1", 701, 0, kNodeBranch, platform::VT_EMPTY, 0},
        {"m1.Alarm", 702, 701, kNodeLeaf, platform::VT_BOOL, R},
        {"m1.Psum", 703, 701, kNodeLeaf, platform::VT_R8, R},
        {"m1.Serial", 704, 701, kNodeLeaf, platform::VT_BSTR, R},
        {"m1.Opros_DEV", 705, 701, kNodeLeaf, platform::VT_BOOL, RW},
        {"m1.Date_Last_opros", 706, 701, kNodeLeaf, platform::VT_DATE, R},
        {"m2", 708, 0, kNodeBranch, platform::VT_EMPTY, 0},
        {"m2.Alarm", 709, 708, kNodeLeaf, platform::VT_BOOL, R},
        {"m2.Relay", 710, 708, kNodeLeaf, platform::VT_BOOL, R},
        {"m2.Clock", 711, 708, kNodeLeaf, platform::VT_DATE, R},
        {"m2.Psum", 712, 708, kNodeLeaf, platform::VT_R8, R},
        {"m2.Opros_DEV", 713, 708, kNodeLeaf, platform::VT_BOOL, RW},
        {"m2.Date_Last_opros", 714, 708, kNodeLeaf, platform::VT_DATE, R},
        // A meter without a name is shown by its slot; one without parameters keeps its fixed leaves.
        {"Seb3", 716, 0, kNodeBranch, platform::VT_EMPTY, 0},
        {"Seb3.Alarm", 717, 716, kNodeLeaf, platform::VT_BOOL, R},
        {"Seb3.Opros_DEV", 718, 716, kNodeLeaf, platform::VT_BOOL, RW},
        {"Seb3.Date_Last_opros", 719, 716, kNodeLeaf, platform::VT_DATE, R},
    };
    const auto& nodes = f.root.Nodes();
    ASSERT_EQ(nodes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].item_id);
        const sOPCNode& node = *nodes[i];
        EXPECT_EQ(node.stItemID, expected[i].item_id);
        EXPECT_EQ(node.Ident, expected[i].Ident);
        EXPECT_EQ(node.Parent, expected[i].Parent);
        EXPECT_EQ(node.NodeType, expected[i].NodeType);
        EXPECT_EQ(node.vtCanonicalDataType, expected[i].type);
        EXPECT_EQ(node.dwAccessRights, expected[i].rights);
        // Until something is polled, a node has no value, a zero date and a quality that says so.
        EXPECT_EQ(node.Value().Quality, platform::OPC_QUALITY_OUT_OF_SERVICE);
        EXPECT_TRUE(node.Value().CurrentValue.empty());
        EXPECT_EQ(node.Value().LastUpdate, 0.0);
    }

    // The tables were empty: they now reach the last tag, and the tag entries know their leaves.
    ASSERT_GE(f.tables.Values.size(), 720u);
    ASSERT_GE(f.tables.StrValues.size(), 720u);
    ASSERT_GE(f.tables.Tags.size(), 720u);
    const TIndent& serial = f.tables.Tags[704];
    EXPECT_EQ(serial.Name, "Serial");
    EXPECT_EQ(serial.NamePC, "m1");
    EXPECT_EQ(serial.NomerPC, 1);
    EXPECT_EQ(serial.vtDataType, platform::VT_BSTR);
    EXPECT_EQ(f.tables.Tags[702].vtDataType, platform::VT_BOOL);
    EXPECT_EQ(f.tables.Tags[713].NomerPC, 2);
    EXPECT_EQ(f.tables.Tags[713].vtDataType, platform::VT_BOOL);
    EXPECT_EQ(f.tables.Tags[719].NomerPC, 3);
    EXPECT_EQ(f.tables.Tags[719].vtDataType, platform::VT_DATE);
    EXPECT_EQ(f.tables.Meters[2].Nachalo_Tag_OPC, 708);
}

// An empty meter list is a valid build, so no placeholder leaf appears and the tree counts as
// initialized.
TEST(AddressSpace, NoMetersGivesAnEmptyTree) {
    TagFixture f;
    f.root.InitAddressSpace();
    EXPECT_TRUE(f.root.Nodes().empty());
    EXPECT_TRUE(f.root.AddressSpaceInit());
}

// The slot name "Seb1" goes into the item ID only; the tag entry keeps the name as the meter has
// it.
TEST(AddressSpace, ParameterTagsOfAnUnnamedMeterHaveAnEmptyNamePC) {
    TagFixture f;
    f.meter_list = {{"", {kPsum}}};
    f.root.InitAddressSpace();
    EXPECT_EQ(f.Node("Seb1.Psum").Ident, 703);
    EXPECT_EQ(f.tables.Tags[703].NamePC, "");
}

// Each meter has one parameter and so takes six numbers: the first 701 to 706, the second 707 to
// 712. GetOPCNode searches by item ID when the number is -1, and by number when the ID is empty.
TEST(AddressSpace, LookupsAreExactAndFindTheFirstMatch) {
    TagFixture f;
    f.meter_list = {{"meter1", {kPsum}}, {"meter1", {kPsum}}};
    f.root.InitAddressSpace();

    EXPECT_EQ(f.root.GetOPCNode("meter1.psum", -1), nullptr);
    // Two meters of the same name: the ID always binds to the first.
    ASSERT_NE(f.root.GetOPCNode("meter1.Psum", -1), nullptr);
    EXPECT_EQ(f.root.GetOPCNode("meter1.Psum", -1)->Ident, 703);
    EXPECT_EQ(f.root.GetIndexOfstItemID("meter1.Psum"), 2);
    EXPECT_EQ(f.root.GetIndexOfstItemID("meter1.psum"), -1);
    // The second meter's leaf stays reachable by number although its ID equals that of the first.
    EXPECT_EQ(f.root.GetOPCNode("", 709)->stItemID, "meter1.Psum");
    // The first meter fills indexes 0 to 4, so the second branch is at 5.
    EXPECT_EQ(f.root.GetIndexOfNode(707), 5);
    EXPECT_EQ(f.root.GetIndexOfNode(706), -1);  // the gap between meters
    EXPECT_EQ(f.root.GetOPCNode("", 706), nullptr);
}

// A property has no tag number of its own and carries -1, the same value the index lookups return
// for "not found". They must therefore pass over properties, while GetOPCNode does find one by its
// item ID.
TEST(AddressSpace, PropertiesHangUnderTheirLeafAndAreSkippedByIndexLookups) {
    TagFixture f;
    f.root.OnInitAddressSpace = [&f] {
        f.root.AddBranch(0, 5, "a.b");
        f.root.AddLeaf(5, 6, "x", platform::VT_R8, 1);
        f.root.AddProperty(6, 101, "EU", "units", platform::VT_BSTR, platform::Variant(u"kW"));
    };
    f.root.InitAddressSpace();

    const auto& nodes = f.root.Nodes();
    ASSERT_EQ(nodes.size(), 3u);
    // Names are not escaped: a dot in a name gives more dots.
    EXPECT_EQ(nodes[1]->stItemID, "a.b.x");
    EXPECT_EQ(nodes[2]->stItemID, "a.b.x.EU");
    EXPECT_EQ(nodes[2]->NodeType, kNodeProperty);
    EXPECT_EQ(nodes[2]->Ident, -1);
    EXPECT_EQ(nodes[2]->dwPropertyID, 101u);
    EXPECT_EQ(f.root.GetIndexOfNode(-1), -1);
    EXPECT_EQ(f.root.GetIndexOfstItemID("a.b.x.EU"), -1);
    EXPECT_EQ(f.root.GetOPCNode("a.b.x.EU", -1), nodes[2].get());
}

TEST(AddressSpace, WithoutOrFailingBuildHandlerAPlaceholderLeafTellsTheClient) {
    testing::FakeClock clock;
    sOPC bare{clock};
    bare.InitAddressSpace();
    ASSERT_EQ(bare.Nodes().size(), 1u);
    const sOPCNode& placeholder = *bare.Nodes()[0];
    EXPECT_EQ(placeholder.stItemID, "No address space defined!");
    EXPECT_EQ(placeholder.Ident, 1);
    EXPECT_EQ(placeholder.Parent, 0);
    EXPECT_EQ(placeholder.vtCanonicalDataType, platform::VT_I4);
    // Readable and writable, the same bits as RW.
    EXPECT_EQ(placeholder.dwAccessRights, 3u);

    TagFixture f;
    // Fails halfway: the branch added before the exception stays, and the placeholder is appended
    // after it.
    f.root.OnInitAddressSpace = [&f] {
        f.root.AddBranch(0, 701, "m1");
        throw std::runtime_error("list unreadable");
    };
    f.root.InitAddressSpace();
    f.root.InitAddressSpace();  // built once only
    ASSERT_EQ(f.root.Nodes().size(), 2u);
    EXPECT_EQ(f.root.Nodes()[0]->stItemID, "m1");
    EXPECT_EQ(f.root.Nodes()[1]->stItemID, "No address space defined (Exception)!");
}

TEST(AddressSpace, BuildThatTheMainThreadNeverRanIsReportedAsFailed) {
    TagFixture f;
    f.meter_list = {{"m1", {}}};
    // Drops the work instead of running it. No exception is thrown, yet the missing build must be
    // noticed and not pass for an empty tree.
    f.run_on_main = [](const std::function<void()>&) {};
    f.root.InitAddressSpace();
    ASSERT_EQ(f.root.Nodes().size(), 1u);
    EXPECT_EQ(f.root.Nodes()[0]->stItemID, "No address space defined (Exception)!");
    EXPECT_EQ(f.builds, 0);
}

TEST(AddressSpace, SecondClientWaitsForTheFirstBuildAndBuildsNothing) {
    TagFixture f;
    f.meter_list = {{"m1", {kPsum}}};
    // "building" tells the test that the first build has begun; "release" holds it there until the
    // second client has been started.
    std::promise<void> building;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> main_calls{0};
    std::atomic<bool> built{false};
    f.run_on_main = [&](const std::function<void()>& work) {
        // Only the first call may fulfil the promise, since a second set_value would throw. An
        // unwanted second build thus shows up in main_calls instead.
        if (++main_calls == 1)
            building.set_value();
        released.wait();
        work();
        // Set after the work is done, so a second client that returns too early reads false.
        built = true;
    };

    std::thread first([&f] { f.root.InitAddressSpace(); });
    // Without this wait the second thread could get in first and become the builder.
    building.get_future().wait();
    std::atomic<bool> second_calling{false};
    bool built_when_second_returned = false;
    std::thread second([&] {
        second_calling = true;
        f.root.InitAddressSpace();
        built_when_second_returned = built;
    });
    // The flag is raised just before the call, so it cannot prove that the second client is
    // already waiting. The yields below only make that likely; the expectations hold in either
    // order.
    while (!second_calling)
        std::this_thread::yield();
    // Give the second client the chance to get into its call while the build is held.
    for (int i = 0; i < 1000; ++i)
        std::this_thread::yield();
    release.set_value();
    first.join();
    second.join();

    EXPECT_EQ(main_calls, 1);
    EXPECT_EQ(f.builds, 1);
    EXPECT_TRUE(built_when_second_returned);
    // The branch, Alarm, Psum, Opros_DEV and Date_Last_opros, once each.
    EXPECT_EQ(f.root.Nodes().size(), 5u);
}

}  // namespace
}  // namespace trelmo
