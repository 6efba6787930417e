#include <gtest/gtest.h>

#include <string>

#include "dbfeeder/loader/ti2_reader.h"

namespace dbfeeder {
namespace {

// A hand-off file of `blocks` blocks, every fifth with a value that is no number.
std::string Handoff_Bytes(int blocks) {
    std::string text;
    for (int i = 0; i < blocks; ++i) {
        text += "TI1min_M" + std::to_string(i % 7) + "\r\n2\r\n05.03.2025 14:07:00\r\n";
        text += "Psum\r\n" + std::to_string(i) + ".5\r\n0\r\n";
        text += "P.sum\r\n" + std::string(i % 5 ? "1.25" : "x") + "\r\n0\r\n";
    }
    return text;
}

TEST(TI2Reader, HandsOutTheBlocksOfTheWholeFileInOrder) {
    // Below and above the size that gets a thread of its own.
    for (const int blocks : {3, 5000}) {
        const std::string bytes = Handoff_Bytes(blocks);
        const TI2_Contents whole = Read_Ti2_File(bytes, {});
        TI2_Reader reader(bytes, Locate_Ti2_Blocks(bytes).blocks, {});
        ASSERT_EQ(reader.Size(), whole.items.size());
        for (std::size_t i = 0; i < reader.Size(); ++i) {
            const TI2_Item& item = reader.Item(i);
            const TI2_Item& expected = whole.items[i];
            ASSERT_EQ(item.block.name, expected.block.name) << i;
            ASSERT_EQ(item.warnings, expected.warnings) << i;
            ASSERT_EQ(item.block.entries.size(), 2u);
            EXPECT_EQ(item.block.entries[1].tag, "Psum");
            EXPECT_EQ(item.block.entries[0].value, std::to_string(i) + ".5");
        }
        // Blocks already handed out stay where they are.
        EXPECT_EQ(&reader.Item(0), &reader.Item(0));
    }
}

TEST(TI2Reader, StopsEarlyWhenTheScanEnds) {
    const std::string bytes = Handoff_Bytes(20000);
    TI2_Reader reader(bytes, Locate_Ti2_Blocks(bytes).blocks, {});
    EXPECT_EQ(reader.Item(0).block.name, "TI1min_M0");
    // Destroyed with most blocks unread: the thread ends without reading the rest.
}

}  // namespace
}  // namespace dbfeeder
