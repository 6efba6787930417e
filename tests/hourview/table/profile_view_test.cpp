/*
 * Tests how a profile view turns a selected file into an hourly table. The fixture writes a file
 * into a temporary folder, selects it by path and lets the test check cells by column and row,
 * where row 0 holds the captions and the rows below run through the month hour by hour. One view
 * serves a whole test, so several tests select more than once to see what a new selection replaces
 * and what it keeps. The last two tests give the view a line reader of their own, to make a read
 * fail and to select again during a read.
 */
#include "hourview/table/profile_view.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/textfile/text_line_stream.h"
#include "tests/hourview/support/profile_fixture.h"
#include "tests/support/temp_dir.h"

namespace hourview {
namespace {

using hourview_test::MonthLines;
using hourview_test::ProfileBytes;
using hourview_test::ProfileLine;

// Six captions, one for each column of the default header.
constexpr const char* kCaptions = "Дата;Время;Энергия;Мощность;Доп1;Доп2";

// Days and hours map to rows after the caption row: Row(1, 0) is 1 and Row(29, 23) is 28 * 24 + 23
// + 1 = 696, the last of 697 rows.
int Row(int day, int hour) {
    return (day - 1) * 24 + hour + 1;
}

class ProfileViewTest : public ::testing::Test {
  protected:
    // Writes a profile file and selects it; the outcome must be Shown.
    void Show(const std::vector<std::string>& lines, const std::string& captions = kCaptions,
              const std::string& header = hourview_test::kProfileHeader) {
        // The name is the same each time, so a second Show in a test selects a known path with new
        // content, and the view has to read it again.
        const std::string path = dir_.Write("Meter_pr1.txt", ProfileBytes(lines, header));
        // A failed ASSERT leaves only this function; the calling test goes on with its own checks.
        ASSERT_EQ(view_.Select(path, captions), ProfileView::Outcome::Shown);
    }
    const HourTable& Table() const { return view_.Table(); }

    testsupport::TempDir dir_;
    ProfileView view_;
};

TEST_F(ProfileViewTest, LeapFebruaryWithDataUpTo29thHas697Rows) {
    Show(MonthLines(29, "02.24", [](int, int) { return 1; }));
    EXPECT_EQ(Table().RowCount(), 29 * 24 + 1);
    EXPECT_EQ(Table().Cell(0, Row(29, 23)), "29.02.24");
    EXPECT_EQ(Table().Cell(1, Row(29, 23)), "23:00");
    // Two half hours of 1 each add up to 2.
    EXPECT_EQ(Table().Cell(2, Row(29, 23)), "2");
}

// A month gets no fewer than 28 days here. Days 21 to 28 have no lines, yet their rows exist with
// date and hour, while columns 2 to 5 stay empty.
TEST_F(ProfileViewTest, DataUpTo20thStillShows28DaysWithDateAndHourOnly) {
    Show(MonthLines(20, "02.24", [](int, int) { return 1; }));
    EXPECT_EQ(Table().RowCount(), 28 * 24 + 1);
    EXPECT_EQ(Table().Cell(0, Row(21, 5)), "21.02.24");
    EXPECT_EQ(Table().Cell(1, Row(21, 5)), "05:00");
    for (int col = 2; col < 6; ++col)
        EXPECT_EQ(Table().Cell(col, Row(21, 5)), "") << col;
}

// A single line on the 30th is enough for 30 * 24 + 1 = 721 rows.
TEST_F(ProfileViewTest, LastDayIsTheLastOf28To31WithAnyData) {
    Show({ProfileLine(30, "04.24", 7, 0, "1", "2")});
    EXPECT_EQ(Table().RowCount(), 30 * 24 + 1);
}

TEST_F(ProfileViewTest, TwoHalfHoursFoldIntoEnergySumAndPowerMean) {
    Show({ProfileLine(5, "03.24", 13, 0, "1.5", "3"), ProfileLine(5, "03.24", 13, 30, "2.5", "5")});
    EXPECT_EQ(Table().Cell(0, Row(5, 13)), "05.03.24");
    EXPECT_EQ(Table().Cell(1, Row(5, 13)), "13:00");
    // Energy is added, 1.5 + 2.5 = 4, and power is averaged, (3 + 5) / 2 = 4.
    EXPECT_EQ(Table().Cell(2, Row(5, 13)), "4");
    EXPECT_EQ(Table().Cell(3, Row(5, 13)), "4");
    EXPECT_EQ(Table().Cell(4, Row(5, 13)), "-");  // the "-" extra fields
    EXPECT_EQ(Table().Cell(2, Row(5, 12)), "");   // no lines, no values
}

TEST_F(ProfileViewTest, ThirdLineOfAnHourStillAddsToTheSum) {
    Show({ProfileLine(1, "03.24", 0, 0, "1", "3"), ProfileLine(1, "03.24", 0, 20, "2", "6"),
          ProfileLine(1, "03.24", 0, 40, "3", "9")});
    // The energies give 1 + 2 + 3 = 6. The power is divided by the number of lines, (3 + 6 + 9) /
    // 3 = 6; a fixed divisor of two would give 9.
    EXPECT_EQ(Table().Cell(2, Row(1, 0)), "6");
    EXPECT_EQ(Table().Cell(3, Row(1, 0)), "6");
}

// A bad value spoils its own column for the hour and no other. In hour 1 the energy is "-" instead
// of the good half's 2.5, which would pass for a full hour, while the power is still (3 + 5) / 2 =
// 4. In hour 2 the energy -0.5 is a number but negative, and the power "x" is none.
TEST_F(ProfileViewTest, UnreadableOrNegativeValuesShowAsDashEvenBesideAGoodHalf) {
    Show({ProfileLine(1, "03.24", 0, 0, "1,5", "3"),  // decimal comma alone
          ProfileLine(1, "03.24", 1, 0, "1,5", "3"),  // comma and a good half: no wrong sum
          ProfileLine(1, "03.24", 1, 30, "2.5", "5"), ProfileLine(1, "03.24", 2, 0, "-0.5", "x")});
    EXPECT_EQ(Table().Cell(2, Row(1, 0)), "-");
    EXPECT_EQ(Table().Cell(3, Row(1, 0)), "3");
    EXPECT_EQ(Table().Cell(2, Row(1, 1)), "-");
    EXPECT_EQ(Table().Cell(3, Row(1, 1)), "4");
    EXPECT_EQ(Table().Cell(2, Row(1, 2)), "-");
    EXPECT_EQ(Table().Cell(3, Row(1, 2)), "-");
}

TEST_F(ProfileViewTest, LinesCutShortOrWithAnotherSeparatorShowDashNotZero) {
    Show({"05.03.24 13:00;2.5", "05.03.24 14:00,1.5,3,-,-,"});
    // The first line ends after its energy, so that value is shown and the fields after it are
    // dashes.
    EXPECT_EQ(Table().Cell(2, Row(5, 13)), "2.5");
    EXPECT_EQ(Table().Cell(3, Row(5, 13)), "-");
    EXPECT_EQ(Table().Cell(5, Row(5, 13)), "-");
    // The second line's date and hour are readable, so it reaches the row of hour 14. Without
    // semicolons no value can be cut from it, hence "-" and not the "" of an hour without lines.
    EXPECT_EQ(Table().Cell(2, Row(5, 14)), "-");
    EXPECT_EQ(Table().Cell(3, Row(5, 14)), "-");
}

// The extra fields are neither added nor averaged: 3 and 4 of the 00:00 line stay, 7 and 8 of the
// 00:30 line are dropped.
TEST_F(ProfileViewTest, ExtraFieldsComeFromTheHoursFirstLine) {
    Show({"01.03.24 00:00;1;2;3;4;", "01.03.24 00:30;1;2;7;8;"});
    EXPECT_EQ(Table().Cell(4, Row(1, 0)), "3");
    EXPECT_EQ(Table().Cell(5, Row(1, 0)), "4");
}

// The ignored lines each miss in another way: a repeated header, an empty line, a cut time, day
// 32, hour 24 and a blank in place of the day's leading zero.
TEST_F(ProfileViewTest, LinesThatMatchNoDayAndHourAreIgnored) {
    // The first line is the header whatever it holds, so 01.03.24 05:00 stays empty.
    Show({hourview_test::kProfileHeader, "", "01.03.24 00", "32.03.24 00:00;5;5;-;-;",
          "01.03.24 24:00;5;5;-;-;", " 1.03.24 01:00;5;5;-;-;", ProfileLine(2, "03.24", 3, 0, "1", "2")},
         kCaptions, "01.03.24 05:00;9;9;-;-;");
    EXPECT_EQ(Table().RowCount(), 28 * 24 + 1);
    for (int row = 1; row < Table().RowCount(); ++row) {
        if (row != Row(2, 3)) {
            ASSERT_EQ(Table().Cell(2, row), "") << row;
        }
    }
    EXPECT_EQ(Table().Cell(2, Row(2, 3)), "1");
}

TEST_F(ProfileViewTest, ColumnsCountTheHeadersSemicolonsAndCaptionsComeFromTheSetting) {
    Show({ProfileLine(1, "03.24", 0, 0, "1", "2")}, "Дата;Время;Э");
    EXPECT_EQ(Table().ColCount(), 6);
    EXPECT_EQ(Table().Cell(0, 0), "Дата");
    EXPECT_EQ(Table().Cell(2, 0), "Э");
    // The setting ends with its third caption. From the fourth column on there is no semicolon
    // left to cut at, which reads as "0".
    EXPECT_EQ(Table().Cell(3, 0), "0");

    Show({ProfileLine(1, "03.24", 0, 0, "1", "2")}, kCaptions, "a;b;c;d;e;f;g;h;");
    EXPECT_EQ(Table().ColCount(), 8);
}

// A fresh folder has no captions set: the table gets real ones, with units, and none of "0".
TEST_F(ProfileViewTest, BlankCaptionSettingGivesDateHourEnergyAndPowerCaptions) {
    // Blanks count as no setting at all. Cut like other captions, they would give an empty first
    // caption and "0" for the rest.
    for (const char* blank : {"", "  ", "\t"}) {
        Show({ProfileLine(1, "03.24", 0, 0, "1", "2")}, blank);
        const std::vector<std::string> expected = {"Дата", "Час", "Энергия, кВт·ч", "Средняя мощность, кВт",
                                                   "",     ""};
        ASSERT_EQ(Table().ColCount(), 6);
        for (int col = 0; col < Table().ColCount(); ++col)
            EXPECT_EQ(Table().Cell(col, 0), expected[col]) << col;
    }
    // A file with more columns than the defaults name leaves the rest empty.
    Show({ProfileLine(1, "03.24", 0, 0, "1", "2")}, "", "a;b;c;d;e;f;g;h;");
    EXPECT_EQ(Table().Cell(7, 0), "");
}

// The path is now a folder. The caption row and the 31 * 24 + 1 = 745 rows survive, but the view
// no longer names a source file.
TEST_F(ProfileViewTest, SelectingAFolderClearsTheBodyAndKeepsTheSize) {
    Show(MonthLines(31, "03.24", [](int, int) { return 1; }));
    ASSERT_EQ(view_.Select(dir_.path().string(), kCaptions), ProfileView::Outcome::Cleared);
    EXPECT_EQ(Table().RowCount(), 31 * 24 + 1);
    EXPECT_EQ(Table().Cell(2, 0), "Энергия");
    for (int row = 1; row < Table().RowCount(); ++row)
        for (int col = 0; col < Table().ColCount(); ++col)
            ASSERT_EQ(Table().Cell(col, row), "") << row << "," << col;
    EXPECT_EQ(view_.Source(), "");
}

TEST_F(ProfileViewTest, FilesWithoutTxtInTheirPathAreIgnored) {
    Show({ProfileLine(1, "03.24", 0, 0, "1", "2")});
    // The check distinguishes upper and lower case, so ".TXT" does not pass for ".txt". The table
    // keeps the first file's energy of 1.
    const std::string other =
        dir_.Write("Meter_pr1.TXT", ProfileBytes({ProfileLine(2, "03.24", 0, 0, "5", "5")}));
    EXPECT_EQ(view_.Select(other, kCaptions), ProfileView::Outcome::Ignored);
    EXPECT_EQ(Table().Cell(2, Row(1, 0)), "1");
}

TEST_F(ProfileViewTest, MonthLabelComesFromTheLinesAndStaysWhenAFileHasNone) {
    Show({ProfileLine(1, "03.24", 0, 0, "1", "2")});
    EXPECT_EQ(view_.MonthLabel(), "03.24");
    // MonthLabel gives access to the view's own label, so a caller can change it and the next
    // selection works with the changed text.
    view_.MonthLabel() = "03";  // as an Excel export leaves it
    ASSERT_EQ(view_.Select(dir_.Write("Meter_pr1.txt", ProfileBytes({"no data here"})), kCaptions),
              ProfileView::Outcome::Empty);
    // A file without profile lines still gets a table, dated with the label at hand: day "01" and
    // label "03" make "01.03".
    EXPECT_EQ(Table().Cell(0, 1), "01.03");
    Show({ProfileLine(1, "04.24", 0, 0, "1", "2")});
    EXPECT_EQ(view_.MonthLabel(), "04.24");
}

// Lines of bytes from a fixed generator, without line ends of their own: a file that is no profile.
std::string RandomLines(int lines) {
    // The fixed seed makes the bytes the same on every run, and the C++ standard fixes the
    // generator's sequence for every platform.
    std::mt19937 bytes(20240305);
    std::string text;
    for (int line = 0; line < lines; ++line) {
        for (int i = 0; i < 60; ++i) {
            const char byte = static_cast<char>(bytes() & 0xFF);
            // Line end bytes become dots, so the text has exactly as many lines as asked for and
            // the expected count of unreadable ones holds.
            text += byte == '\n' || byte == '\r' ? '.' : byte;
        }
        text += "\r\n";
    }
    return text;
}

// The first line is taken as the header and not counted, so 100 random lines give 99 unreadable
// ones. Blank lines and a repeated header do not count either. The mixed file has three: the time
// cut to "13:3", the "garbage" line and the day "xx".
TEST_F(ProfileViewTest, FilesSayWhetherTheyHoldProfileLinesAndHowManyWereUnreadable) {
    const std::string good = ProfileLine(5, "03.24", 13, 0, "1.5", "3");
    struct Case {
        const char* name;
        std::string bytes;
        ProfileView::Outcome outcome;
        std::size_t skipped;
    } const cases[] = {
        {"empty", "", ProfileView::Outcome::Empty, 0},
        {"header only", ProfileBytes({}), ProfileView::Outcome::Empty, 0},
        {"random bytes", RandomLines(100), ProfileView::Outcome::Empty, 99},
        {"blank lines and the header again", ProfileBytes({"", "  \t", hourview_test::kProfileHeader}),
         ProfileView::Outcome::Empty, 0},
        {"unreadable lines among good ones",
         ProfileBytes({good, "05.03.24 13:3", "garbage;1;2;-;-;", "", "xx.03.24 14:00;1;2;-;-;",
                       ProfileLine(5, "03.24", 13, 30, "2.5", "5")}),
         ProfileView::Outcome::Shown, 3},
        {"good", ProfileBytes({good}), ProfileView::Outcome::Shown, 0},
    };
    // One view goes through all the files, so the count has to start anew with each selection: the
    // last file expects 0 right after the 3 of the one before.
    for (const Case& c : cases) {
        EXPECT_EQ(view_.Select(dir_.Write("Meter_pr1.txt", c.bytes), kCaptions), c.outcome) << c.name;
        EXPECT_EQ(view_.SkippedLines(), c.skipped) << c.name;
        EXPECT_EQ(view_.Source(), dir_.File("Meter_pr1.txt")) << c.name;
    }
    // The good lines around the unreadable ones still fold into their hour.
    ASSERT_EQ(view_.Select(dir_.Write("Meter_pr1.txt", cases[4].bytes), kCaptions),
              ProfileView::Outcome::Shown);
    // Energy 1.5 + 2.5 and power (3 + 5) / 2, as if the lines between them were not there.
    EXPECT_EQ(Table().Cell(2, Row(5, 13)), "4");
    EXPECT_EQ(Table().Cell(3, Row(5, 13)), "4");
    EXPECT_EQ(view_.Select(dir_.path().string(), kCaptions), ProfileView::Outcome::Cleared);
    EXPECT_EQ(view_.SkippedLines(), 0u);
}

TEST(ProfileViewReaderTest, UnreadableFileLeavesTheTable) {
    testsupport::TempDir dir;
    // The reader captures this by reference, so one view can read well first and fail on the next
    // selection.
    bool fail = false;
    ProfileView view([&](const std::string& path, const std::function<void(const std::string&)>& each) {
        // A read that breaks off midway: the lines so far must not reach the table.
        return platform::StreamTextLines(path, each) && !fail;
    });
    const std::string path = dir.Write("a.txt", ProfileBytes({ProfileLine(1, "03.24", 0, 0, "1", "2")}));
    ASSERT_EQ(view.Select(path, ""), ProfileView::Outcome::Shown);
    fail = true;
    EXPECT_EQ(view.Select(path, "x"), ProfileView::Outcome::Unreadable);
    // Both selections read the same file: the energy shows that the table was not emptied, the
    // caption that it was not rebuilt.
    EXPECT_EQ(view.Table().Cell(2, 1), "1");
    EXPECT_EQ(view.Table().Cell(0, 0), "Дата");  // the captions of the first read, not "x"
    // The mark has to be cleared after a failed read too, or the view would go on refusing
    // selections as busy.
    EXPECT_FALSE(view.Reading());
}

TEST(ProfileViewReaderTest, SelectionWhileReadingIsRefused) {
    testsupport::TempDir dir;
    const std::string path = dir.Write("a.txt", ProfileBytes({ProfileLine(1, "03.24", 0, 0, "1", "2")}));
    // The reader needs the view that is built from it, so it goes through a pointer that is set
    // once the view exists. Select must not run before that.
    ProfileView* self = nullptr;
    std::optional<ProfileView::Outcome> nested;
    ProfileView view([&](const std::string& p, const std::function<void(const std::string&)>& each) {
        // The inner call has to return before it gets to the reader; otherwise the reader would
        // call itself without end.
        nested = self->Select(p, "");
        return platform::StreamTextLines(p, each);
    });
    self = &view;
    EXPECT_EQ(view.Select(path, ""), ProfileView::Outcome::Shown);
    // An optional that was never set does not equal Busy, so this also proves that the reader ran.
    EXPECT_EQ(nested, ProfileView::Outcome::Busy);
    EXPECT_FALSE(view.Reading());
}

}  // namespace
}  // namespace hourview
