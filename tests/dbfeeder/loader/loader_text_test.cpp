/*
 * Checks the loader's text helpers on strings in memory, with no database or folder involved. The
 * .TI2 tests work on two levels: Locate_Ti2_Blocks splits the bytes into blocks and finds an
 * unreadable rest, and Read_Ti2_File turns the blocks into tags and values. File content is
 * Windows-1251, while the names and values compared afterwards are UTF-8.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dbfeeder/loader/acknowledgement.h"
#include "dbfeeder/loader/date_text.h"
#include "dbfeeder/loader/retry_file.h"
#include "dbfeeder/loader/tag_name.h"
#include "dbfeeder/loader/ti_file.h"
#include "platform/codepage/cp1251.h"

namespace dbfeeder {
namespace {

// A dash turns into an underscore, while dots, spaces, quotes, slashes, commas and colons vanish,
// so "..." ends up empty. The given quote marks go too, even when, like « and », they take two
// bytes each in UTF-8.
TEST(TagName, Normalisation) {
    struct Case {
        const char* name;
        const char* open;
        const char* close;
        const char* expected;
    } cases[] = {{"U-ab", "", "", "U_ab"}, {"P.sum", "", "", "Psum"},
                 {"[Ia]", "[", "]", "Ia"}, {"a b'c\"d,e/f:g", "", "", "abcdefg"},
                 {"...", "", "", ""},      {"Ток «А»", "«", "»", "ТокА"}};
    for (const Case& c : cases)
        EXPECT_EQ(Normalize_Tag_Name(c.name, c.open, c.close), c.expected) << c.name;
}

TEST(AcknowledgementLine, OnlyALiteralFollowedBySomethingIsRewritten) {
    // Turns 14.12.2026 into 20261214: four characters from position 6, two from 3, two from 0.
    const auto compact = [](std::string_view d) {
        return std::string(d.substr(6, 4)) + std::string(d.substr(3, 2)) + std::string(d.substr(0, 2));
    };
    EXPECT_EQ(Rewrite_Acknowledgement_Line("set d='14.12.2026 10:00:00';", compact),
              "set d='20261214 10:00:00';");
    // The same line without the semicolon: the literal ends the line and stays as it was.
    EXPECT_EQ(Rewrite_Acknowledgement_Line("set d='14.12.2026 10:00:00'", compact),
              "set d='14.12.2026 10:00:00'");
    // Just the first literal changes, even though the second is followed by a semicolon.
    EXPECT_EQ(Rewrite_Acknowledgement_Line("'14.12.2026 10:00:00', '15.12.2026 10:00:00';", compact),
              "'20261214 10:00:00', '15.12.2026 10:00:00';");
    EXPECT_EQ(Rewrite_Acknowledgement_Line("я='14.12.2026 10:00:00';", compact), "я='20261214 10:00:00';");
}

TEST(DateText, SystemFormats) {
    const auto t = Parse_Date_Time_Text("05.03.2025 14:07:09");
    ASSERT_TRUE(t);
    EXPECT_EQ(Format_Date_Time_Text(*t), "05.03.2025 14:07:09");
    // Day and month may have one digit and the time may be left out.
    EXPECT_TRUE(Parse_Date_Time_Text("5.3.2025"));
    EXPECT_FALSE(Parse_Date_Time_Text("31.02.2025 10:00:00"));
    EXPECT_FALSE(Parse_Date_Time_Text("2025-03-05 10:00:00"));
    EXPECT_EQ(Format_Date_Time_Text(*Parse_Db_Date_Time("2025-03-05T14:07:09.000")), "05.03.2025 14:07:09");
}

// The lines as a Windows-1251 file with CR LF line ends.
std::string File_Bytes(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return platform::Utf8ToCp1251(text);
}

TEST(Ti2File, ReadingStopsAtACountThatIsNoNumberAndFailsOnABrokenDate) {
    const std::vector<std::string> lines = {"TI1min_A", "1", "05.03.2025 14:07:00", "Psum", "-12345678", "0",
                                            "TI1min_B", "x", "05.03.2025 14:07:00", "Psum", "1",         "0"};
    const TI2_Contents contents = Read_Ti2_File(File_Bytes(lines), {});
    ASSERT_EQ(contents.items.size(), 1u);
    EXPECT_EQ(contents.items[0].block.entries[0].value, "0");
    EXPECT_EQ(contents.bad_count_warning, "Предупреждение: кол-во записей TI1min_B не Integer ");
    std::vector<std::string> broken = lines;
    // Index 2 is the date line of the first block. A bad date throws, whereas a bad count ends the
    // reading with a warning and keeps the blocks before it.
    broken[2] = "yesterday";
    EXPECT_THROW(Read_Ti2_File(File_Bytes(broken), {}), FileFormatError);
    // A count of 2 calls for six lines after the date, and three follow.
    EXPECT_THROW(Read_Ti2_File(File_Bytes({"TI1min_A", "2", "05.03.2025 14:07:00", "Psum", "1", "0"}), {}),
                 FileFormatError);
}

TEST(Ti2File, LineEndsAndCodePage) {
    const std::string cyrillic = platform::Utf8ToCp1251("Ток-А");
    // CR LF throughout, then bare LF with no end after the last line, then a lone CR at the very
    // end. That CR must not stick to the last field, which has to read "0".
    const std::string texts[] = {
        "TI1min_A\r\n1\r\n05.03.2025 14:07:00\r\n" + cyrillic + "\r\n1.5\r\n0\r\n",
        "TI1min_A\n1\n05.03.2025 14:07:00\n" + cyrillic + "\n1.5\n0",
        "TI1min_A\r\n1\r\n05.03.2025 14:07:00\r\n" + cyrillic + "\r\n1.5\r\n0\r",
    };
    for (const std::string& text : texts) {
        const TI2_Contents contents = Read_Ti2_File(text, {});
        ASSERT_EQ(contents.items.size(), 1u) << text;
        const TI_Block& block = contents.items[0].block;
        ASSERT_EQ(block.entries.size(), 1u);
        EXPECT_EQ(block.entries[0].tag, "Ток_А");
        EXPECT_EQ(block.entries[0].value, "1.5");
        EXPECT_EQ(block.entries[0].third, "0");
    }
    // Fewer than three lines hold no block (and are set aside); a further block needs six lines.
    const TI2_Layout two_lines = Locate_Ti2_Blocks("TI1min_A\r\n1\r\n");
    EXPECT_TRUE(two_lines.blocks.empty());
    ASSERT_TRUE(two_lines.unreadable);
    EXPECT_EQ(two_lines.unreadable->offset, 0u);
    EXPECT_FALSE(Locate_Ti2_Blocks("").unreadable);
    const std::string second = texts[0] + "TI1min_B\r\n1\r\n05.03.2025 14:07:00\r\nPsum\r\n2\r\n";
    // Five lines of a block left: the file was cut inside it, and that rest does not read.
    const TI2_Layout cut = Locate_Ti2_Blocks(second);
    EXPECT_EQ(cut.blocks.size(), 1u);
    ASSERT_TRUE(cut.unreadable);
    // The offset counts bytes, not lines, and points at the start of the cut block.
    EXPECT_EQ(cut.unreadable->offset, texts[0].size());
    EXPECT_FALSE(Locate_Ti2_Blocks(texts[0] + "\r\n\r\n").unreadable);
    // One more line completes the second block: 3 + 3 = 6 lines.
    EXPECT_EQ(Read_Ti2_File(second + "0", {}).items.size(), 2u);
}

TEST(RetryFile, Name) {
    // Milliseconds are padded to three digits, 42 to 042, and the number 815 follows with no
    // separator.
    EXPECT_EQ(Retry_File_Name({2025, 3, 5, 14, 7, 9, 42}, 815), "ti2t05_03_2025_14_07_09_042815.TI2");
}

}  // namespace
}  // namespace dbfeeder
