/*
 * Saves and loads polling groups through text files of CR LF lines, and pins down what a load
 * leaves behind when the text is faulty. The layout is a group count, then per group its name, a
 * count of times, the times, a count of meters and the meter names. Well-formed files are checked
 * by a round trip, faulty ones by a table of cases run through one parameterized test. Groups,
 * times and meters are numbered from 1 throughout.
 */
#include "trelmo/model/polling_group.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace trelmo {
namespace {

// The lines of a file, each ended by CR LF.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

TEST(PollingGroupFile, SavesTheDocumentedLayoutAndReadsItBack) {
    testsupport::TempDir dir;
    PollingGroups groups;
    groups.Reset(2);
    TGroup_oprosa& first = groups.Groups[1];
    first.Name = "Group1";
    first.Resize_Times(2);
    first.Times[1] = "08:00";
    first.Times[2] = "20:30";
    first.Resize_DEVs(2);
    first.DEVs[1] = "M1";
    first.DEVs[2] = "Счетчик 2";
    first.Must_opros = true;  // run-time state, not stored
    groups.Groups[2].Name = "Пустая";

    ASSERT_TRUE(SaveGroup_To_File(groups, dir.File("SEB_2.gr")));
    // Cyrillic names are stored in a single-byte code, seven bytes for the seven letters of the
    // second meter's name, and must be converted back on loading. The second group has neither
    // times nor meters, which gives the two closing "0" lines.
    EXPECT_EQ(dir.Read("SEB_2.gr"),
              Lines({"2", "Group1", "2", "08:00", "20:30", "2", "M1", "\xD1\xF7\xE5\xF2\xF7\xE8\xEA 2",
                     "\xCF\xF3\xF1\xF2\xE0\xFF", "0", "0"}));

    PollingGroups loaded;
    ASSERT_TRUE(LoadGroup_From_File(loaded, dir.File("SEB_2.gr")));
    ASSERT_EQ(loaded.Kol_Groups, 2);
    const TGroup_oprosa& back = loaded.Groups[1];
    EXPECT_EQ(back.Name, "Group1");
    ASSERT_EQ(back.Kol_Times, 2);
    EXPECT_EQ(back.Times[2], "20:30");
    ASSERT_EQ(back.Kol_DEVs, 2);
    EXPECT_EQ(back.DEVs[2], "Счетчик 2");
    // Only meter names are in the file, so the meter numbers come back as 0.
    EXPECT_EQ(back.DEVs_Nums[2], 0);
    EXPECT_FALSE(back.Must_opros);
    EXPECT_EQ(loaded.Groups[2].Name, "Пустая");
    EXPECT_EQ(loaded.Groups[2].Kol_DEVs, 0);
}

TEST(PollingGroupFile, MissingFileLeavesTheGroupsAlone) {
    testsupport::TempDir dir;
    PollingGroups groups;
    groups.Reset(1);
    EXPECT_FALSE(LoadGroup_From_File(groups, dir.File("SEB_2.gr")));
    EXPECT_EQ(groups.Kol_Groups, 1);
}

// One faulty file and the state the load must leave. The fields after the file text describe the
// first group and are not looked at when no groups are expected.
struct MalformedCase {
    const char* what;
    std::string file;
    int32_t groups;                    // Kol_Groups after the load
    std::string name;                  // first group's name
    int32_t times;                     // first group's Kol_Times
    std::vector<std::string> devices;  // first group's meter names, slots 1..Kol_DEVs
};

// GoogleTest finds this by argument lookup and prints the case's description instead of the raw
// bytes of the struct.
void PrintTo(const MalformedCase& c, std::ostream* out) {
    *out << c.what;
}

// GoogleTest takes only letters, digits and underscores in test names, so "negative count" becomes
// "negative_count". Descriptions must stay distinct after this replacement.
std::string Case_Name(const ::testing::TestParamInfo<MalformedCase>& info) {
    std::string name;
    for (const char c : std::string(info.param.what))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

class MalformedGroupFile : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedGroupFile, EndsTheLoadAtTheFaultyLineKeepingWhatWasRead) {
    const MalformedCase& c = GetParam();
    testsupport::TempDir dir;
    PollingGroups groups;
    EXPECT_FALSE(LoadGroup_From_File(groups, dir.Write("SEB_2.gr", c.file))) << c.what;
    ASSERT_EQ(groups.Kol_Groups, c.groups) << c.what;
    // With no groups there is no slot 1 to look at.
    if (c.groups == 0)
        return;
    const TGroup_oprosa& first = groups.Groups[1];
    EXPECT_EQ(first.Name, c.name) << c.what;
    EXPECT_EQ(first.Kol_Times, c.times) << c.what;
    // Slot 0 is unused, so the comparison starts at slot 1 and also proves that the list ends at
    // Kol_DEVs.
    EXPECT_EQ(std::vector<std::string>(first.DEVs.begin() + 1, first.DEVs.end()), c.devices) << c.what;
    EXPECT_EQ(first.Kol_DEVs, static_cast<int32_t>(c.devices.size())) << c.what;
    for (int32_t i = 2; i <= groups.Kol_Groups; ++i)
        EXPECT_EQ(groups.Groups[static_cast<std::size_t>(i)].Name, "") << c.what;
}

// A count is applied before its entries are read: three meters announced and two present leave an
// empty third slot. A count over its limit is not applied at all, so 101 times leave Kol_Times at
// 0, while 221 meters leave the one time already read.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedGroupFile,
    ::testing::Values(
        MalformedCase{"empty file", "", 0, "", 0, {}},
        MalformedCase{"count not a number", Lines({"x"}), 0, "", 0, {}},
        MalformedCase{"more than 1000 groups", Lines({"1001", "G"}), 0, "", 0, {}},
        MalformedCase{"negative count", Lines({"-1"}), 0, "", 0, {}},
        MalformedCase{"count stays when groups are missing",
                      Lines({"3", "G", "1", "08:00", "1", "M1"}),
                      3,
                      "G",
                      1,
                      {"M1"}},
        MalformedCase{"cut inside the meter names",
                      Lines({"1", "G", "0", "3", "M1", "M2"}),
                      1,
                      "G",
                      0,
                      {"M1", "M2", ""}},
        MalformedCase{"more than 100 times", Lines({"1", "G", "101", "08:00"}), 1, "G", 0, {}},
        MalformedCase{"more than 220 meters", Lines({"1", "G", "1", "08:00", "221", "M1"}), 1, "G", 1, {}},
        MalformedCase{"digits run into text", Lines({"1", "G", "1x", "08:00"}), 1, "G", 0, {}}),
    Case_Name);

// A blank or tab must end the digits: "1\tone" reads as 1, whereas "1x" among the faulty cases is
// refused.
TEST(PollingGroupFile, TextAfterANumberIsSkipped) {
    testsupport::TempDir dir;
    PollingGroups groups;
    ASSERT_TRUE(
        LoadGroup_From_File(groups, dir.Write("SEB_2.gr", Lines({" 1 group", "G", "1\tone", "08:00", "0"}))));
    ASSERT_EQ(groups.Kol_Groups, 1);
    EXPECT_EQ(groups.Groups[1].Kol_Times, 1);
    EXPECT_EQ(groups.Groups[1].Times[1], "08:00");
}

}  // namespace
}  // namespace trelmo
