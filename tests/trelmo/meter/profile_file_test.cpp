/*
 * Checks how half-hour records become text lines and files. Profile_Lines picks the records whose
 * half hour is due at a given time, dates and scales them; Remove_Repeats drops doubled lines;
 * Save_Profil writes a download copy and merges the lines into one file per month. The expected
 * values rest on the record numbers: in the months used here March and January start at record 1,
 * February and December at 1489 = 31 * 48 + 1, with 48 records to a day. All_Good stores in each
 * record its own number, so a line shows which record it came from.
 */
#include "trelmo/meter/profile_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/codepage/cp1251.h"
#include "platform/datetime/ole_date.h"
#include "platform/textfile/text_file.h"
#include "tests/support/temp_dir.h"
#include "tests/trelmo/meter/recording_log.h"

namespace trelmo {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string kHeader = "Дата;Время;\"энергия (кВт·ч)\";\"P(кВт)\";\"-\";\"-\";";

double At(int year, int month, int day, int hour, int minute, int second = 0) {
    return *platform::EncodeDateTime({year, month, day, hour, minute, second, 0});
}

// Every record good; record r holds energy r kWh and power r kW.
ProfileRecords All_Good() {
    ProfileRecords records;
    for (int r = 1; r <= kProfileRecords; ++r) {
        records.Profil_Good[r] = true;
        // Without DTR a line shows energy / 10000 and power / 100, so record 1489 prints as 1489
        // in both columns.
        records.Profil_E[r] = r * 10000LL;
        records.Profil_P[r] = r * 100LL;
    }
    return records;
}

// Only the given records good, with the same values as All_Good.
ProfileRecords Only(const std::vector<int>& good) {
    const ProfileRecords all = All_Good();
    ProfileRecords records;
    for (int r : good) {
        records.Profil_Good[r] = true;
        records.Profil_E[r] = all.Profil_E[r];
        records.Profil_P[r] = all.Profil_P[r];
    }
    return records;
}

std::string Line(const std::string& stamp, const std::string& value) {
    return stamp + ";" + value + ";" + value + ";-;-;";
}

TEST(ProfileLinesTest, FifteenthOfMarchAtTen) {
    TSET4TM meter;
    const std::vector<std::string> lines = Profile_Lines(All_Good(), meter, At(2024, 3, 15, 10, 0), ";");
    constexpr std::size_t kFebruary = 29 * 48;
    // 14 whole days, then 00:00 to 09:00 with both ends counted: 18 + 1. The half hour from 09:30
    // has just ended at 10:00 but is not taken yet.
    constexpr std::size_t kMarch = 14 * 48 + 19;  // up to the half hour starting 09:00
    ASSERT_EQ(lines.size(), 1 + kFebruary + kMarch);
    EXPECT_EQ(lines[0], kHeader);
    EXPECT_EQ(lines[1], Line("01.02.24 00:00", "1489"));
    EXPECT_EQ(lines[kFebruary], Line("29.02.24 23:30", "2880"));
    EXPECT_EQ(lines[kFebruary + 1], Line("01.03.24 00:00", "1"));
    EXPECT_EQ(lines.back(), Line("15.03.24 09:00", "691"));
}

TEST(ProfileLinesTest, HalfHourEntersThirtyEightMinutesAfterItsStart) {
    TSET4TM meter;
    // 09:30 plus 38 minutes is 10:08:00, so one second earlier the list still ends at 09:00. At
    // 00:37 on 1 March the half hour from 00:00 is one minute short, and the last line falls in
    // February.
    const struct {
        double now;
        std::string last;
    } cases[] = {
        {At(2024, 3, 15, 10, 7, 59), "15.03.24 09:00"},
        {At(2024, 3, 15, 10, 8, 0), "15.03.24 09:30"},
        {At(2024, 3, 1, 0, 37, 0), "29.02.24 23:30"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Profile_Lines(All_Good(), meter, c.now, ";").back().substr(0, 14), c.last) << c.last;
}

TEST(ProfileLinesTest, JanuaryFollowsDecemberOfThePreviousYear) {
    TSET4TM meter;
    const std::vector<std::string> lines = Profile_Lines(All_Good(), meter, At(2024, 1, 10, 12, 0), ";");
    constexpr std::size_t kDecember = 31 * 48;
    EXPECT_EQ(lines[1], Line("01.12.23 00:00", "1489"));
    // Index 0 is the header, so 1488 is December's last line: record 1488 + 31 * 48 = 2976.
    EXPECT_EQ(lines[kDecember], Line("31.12.23 23:30", "2976"));
    EXPECT_EQ(lines[kDecember + 1], Line("01.01.24 00:00", "1"));
}

TEST(ProfileLinesTest, NoTwentyNinthOfFebruaryInACommonYear) {
    TSET4TM meter;
    const std::vector<std::string> lines = Profile_Lines(All_Good(), meter, At(2023, 3, 1, 12, 0), ";");
    // Record 1488 + 28 * 48 = 2832. Records 2833 to 2976 are good too but have no date in this
    // February; they are passed over and do not push March down.
    EXPECT_EQ(lines[28 * 48], Line("28.02.23 23:30", "2832"));
    EXPECT_EQ(lines[28 * 48 + 1], Line("01.03.23 00:00", "1"));
}

TEST(ProfileLinesTest, NumbersAndScaling) {
    // Energy is divided by 10000 and power by 100, and DTR divides both by ten more: 1000 gives
    // 0.1 or 0.01, 1250 gives 12.5 or 1.25. Trailing zeros and a bare decimal point are left off,
    // as in 3 for 30000.
    const struct {
        bool DTR;
        int64_t E;
        int64_t P;
        std::string line;
    } cases[] = {
        {false, 1000, 1250, "01.03.24 00:00;0.1;12.5;-;-;"},
        {true, 1000, 1250, "01.03.24 00:00;0.01;1.25;-;-;"},
        {false, 30000, 4, "01.03.24 00:00;3;0.04;-;-;"},
        {false, 0, 300, "01.03.24 00:00;0;3;-;-;"},
        // Six digits FFFFFF times Ki * Ku = 2000: beyond 32 bits.
        {false, 16777215LL * 2000, 0, "01.03.24 00:00;3355443;0;-;-;"},
    };
    for (const auto& c : cases) {
        TSET4TM meter;
        meter.DTR = c.DTR;
        ProfileRecords records;
        records.Profil_Good[1] = true;
        records.Profil_E[1] = c.E;
        records.Profil_P[1] = c.P;
        EXPECT_THAT(Profile_Lines(records, meter, At(2024, 3, 15, 10, 0), ";"), ElementsAre(kHeader, c.line));
    }
}

// Of two equal neighbours one stays, and the log gets the line as hex bytes (30 31 2E is "01.").
// Of b1 and b2, apart but with the same timestamp, the later one stays, and the log gets the
// timestamp.
TEST(RemoveRepeatsTest, EqualNeighboursAndRepeatedTimestamps) {
    const std::string a = Line("01.03.24 00:00", "1");
    const std::string b1 = Line("01.03.24 00:30", "2");
    const std::string b2 = Line("01.03.24 00:30", "5");
    const std::string c = Line("01.03.24 01:00", "3");
    std::vector<std::string> lines = {kHeader, a, a, b1, c, b2};
    RecordingLog log;
    Remove_Repeats(lines, log);
    EXPECT_THAT(lines, ElementsAre(kHeader, a, c, b2));
    EXPECT_THAT(
        log.lines,
        ElementsAre(
            "Повтор в профиле мощности 30 31 2E 30 33 2E 32 34 20 30 30 3A 30 30 3B 31 3B 31 3B 2D 3B 2D 3B ",
            "Повтор в профиле мощности (Summarnaja) 01.03.24 00:30"));

    // A list of four lines, header included, is left as it is, even with a repeat in it.
    std::vector<std::string> short_list = {kHeader, a, a, b1};
    Remove_Repeats(short_list, log);
    EXPECT_EQ(short_list.size(), 4u);
}

class SaveProfilTest : public ::testing::Test {
  protected:
    SaveProfilTest() { meter.Name = "M1"; }

    void Save(const ProfileRecords& records) {
        Save_Profil(1, records, meter, At(2024, 3, 15, 10, 0), ProfileFiles{dir.path().string(), ";"}, log);
    }
    std::string Month_File(const std::string& month) const {
        return dir.File("profils/2024/" + month + "/M1_pr1.txt");
    }
    std::vector<std::string> Lines(const std::string& path) const {
        // An unreadable file becomes one odd line, so the comparison fails with a message instead
        // of the test ending on an empty optional.
        return platform::ReadTextLines(path).value_or(std::vector<std::string>{"(unreadable)"});
    }

    testsupport::TempDir dir;
    TSET4TM meter;
    RecordingLog log;
    // 1 February 00:00, 1 March 00:00 and 00:30
    const ProfileRecords records = Only({1489, 1, 2});
};

TEST_F(SaveProfilTest, WritesTheDownloadCopyAndOneFilePerMonth) {
    Save(records);
    const std::string feb = Line("01.02.24 00:00", "1489");
    const std::string mar1 = Line("01.03.24 00:00", "1");
    const std::string mar2 = Line("01.03.24 00:30", "2");
    EXPECT_THAT(Lines(dir.File("M1prN_1.txt")), ElementsAre(kHeader, feb, mar1, mar2));
    EXPECT_THAT(Lines(Month_File("02")), ElementsAre(kHeader, feb));
    EXPECT_THAT(Lines(Month_File("03")), ElementsAre(kHeader, mar1, mar2));
    // Code page bytes and CR LF on disk.
    const std::string header_bytes = platform::Utf8ToCp1251(kHeader) + "\r\n";
    EXPECT_EQ(dir.Read("M1prN_1.txt").substr(0, header_bytes.size()), header_bytes);
    EXPECT_THAT(log.lines, IsEmpty());
}

// For 00:00 and 01:00 the file's 9 and 7 win over the new 1 and 3. The missing 00:30 and 01:30 go
// to the end, so a merged file is not in time order.
TEST_F(SaveProfilTest, MergeCompletesAPartialDayWithoutTouchingExistingLines) {
    const std::string kept_00 = Line("01.03.24 00:00", "9");
    const std::string kept_01 = Line("01.03.24 01:00", "7");
    std::filesystem::create_directories(dir.path() / "profils/2024/03");
    ASSERT_TRUE(platform::WriteTextLines(Month_File("03"), {kHeader, kept_00, kept_01}));
    Save(Only({1, 2, 3, 4}));
    EXPECT_THAT(Lines(Month_File("03")), ElementsAre(kHeader, kept_00, kept_01, Line("01.03.24 00:30", "2"),
                                                     Line("01.03.24 01:30", "4")));
}

TEST_F(SaveProfilTest, AMonthThatCannotBeReadOrWrittenLeavesTheOthersWritten) {
    const struct {
        const char* blocked;  // month whose file or folder is in the way
        const char* written;
        bool folder;  // the monthly file is a folder (unreadable); otherwise the month folder is a file
    } cases[] = {{"02", "03", true}, {"03", "02", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blocked);
        testsupport::TempDir local;
        const std::filesystem::path month = local.path() / "profils/2024" / c.blocked;
        if (c.folder) {
            std::filesystem::create_directories(month / "M1_pr1.txt");
        } else {
            std::filesystem::create_directories(month.parent_path());
            local.Write("profils/2024/" + std::string(c.blocked), "not a folder");
        }
        Save_Profil(1, records, meter, At(2024, 3, 15, 10, 0), ProfileFiles{local.path().string(), ";"}, log);
        EXPECT_TRUE(
            std::filesystem::is_regular_file(local.path() / "profils/2024" / c.written / "M1_pr1.txt"));
        // The obstacle is still there: the folder in the first case; in the second the path runs
        // through a plain file and so is no folder.
        EXPECT_EQ(std::filesystem::is_directory(month / "M1_pr1.txt"), c.folder);
    }
}

TEST(ProfileFileNameTest, SlashesStayInsideTheFolder) {
    // The slash alone is replaced; without it ".." is just part of a name.
    EXPECT_EQ(Profile_File_Name("Цех 1/2"), "Цех 1_2");
    EXPECT_EQ(Profile_File_Name("../x"), ".._x");
}

}  // namespace
}  // namespace trelmo
