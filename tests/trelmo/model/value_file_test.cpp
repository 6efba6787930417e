/*
 * Checks Save_Val and Load_Val, which turn the meters' values, qualities and dates into a text
 * file and back. The tests start from the same two meters, whose tag numbers lead from a meter to
 * its places in Values and Tags, so the tags have to be numbered before values are set. One sample
 * text serves both as the expected output of a save and as the input of a load. The fault cases
 * rest on the load being sequential: what was read before a fault stays in the tables.
 */
#include "trelmo/model/value_file.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "tests/trelmo/model/model_test_support.h"

namespace trelmo {
namespace {

// Meter 1 polled automatically with one parameter (tags 701..706, date tag 705), meter 2 on request
// with parameters 5 and 12 (tags 707..713: value tags 709 and 710, date tag 712).
Tables TwoMeters() {
    Tables tables;
    tables.Resize_Meters(2);
    tables.Meters[1].Kol_Params = 1;
    tables.Meters[1].Numbers_Of_Params_Which_IN_Opros.Set(1, 3);
    tables.Meters[2].Kol_Params = 2;
    tables.Meters[2].Numbers_Of_Params_Which_IN_Opros.Set(1, 5);
    tables.Meters[2].Numbers_Of_Params_Which_IN_Opros.Set(2, 12);
    tables.Meters[2].Zapret_Avto_Opros = true;
    // Comes after the counts are set, because each selected parameter takes a tag. Counting ends
    // at 714, so Values and Tags reach at least index 713.
    testing::NumberTags(tables);
    return tables;
}

// One item per line. A meter opens with 0 when polled automatically, then has just its date; 1
// means on request, followed by catalogue number, value and quality for each parameter, then the
// date. So 5, 150, 0 is parameter 5 with good quality, and 12, -0.25, 5 is parameter 12 marked as
// not read. Values and dates take 23 characters: a space or minus, one digit, 14 decimals and a
// four-digit exponent.
const char kTwoMetersFile[] =
    "0\r\n"
    " 4.52925000000000E+0004\r\n"
    "1\r\n"
    "5\r\n"
    " 1.50000000000000E+0002\r\n"
    "0\r\n"
    "12\r\n"
    "-2.50000000000000E-0001\r\n"
    "5\r\n"
    " 4.52930000000000E+0004\r\n";

TEST(ValueFile, WritesOnRequestMetersInFull) {
    Tables tables = TwoMeters();
    ASSERT_EQ(tables.Meters[2].Num_Of_Tags_Which_IN_Opros[1], 709);
    ASSERT_EQ(tables.Meters[2].date_opros_ch_Tag_OPC, 712);
    tables.Values[tables.Meters[1].date_opros_ch_Tag_OPC] = 45292.5;
    tables.Values[tables.Meters[1].Num_Of_Tags_Which_IN_Opros[1]] = 99;  // polled automatically: not kept
    tables.Values[709] = 150;
    tables.Values[710] = -0.25;
    tables.Tags[710].Quality = kQualityNotRead;
    tables.Values[712] = 45293;
    testsupport::TempDir dir;
    ASSERT_TRUE(Save_Val(tables, dir.File("SEB_2.val")));
    EXPECT_EQ(dir.Read("SEB_2.val"), kTwoMetersFile);
}

TEST(ValueFile, ReadsBackValuesQualitiesAndDates) {
    testsupport::TempDir dir;
    Tables tables = TwoMeters();
    // Cleared so that the 12 checked below must come from the file; a load restores the parameter
    // numbers as well as the values.
    tables.Meters[2].Numbers_Of_Params_Which_IN_Opros.Set(2, 0);
    ASSERT_TRUE(Load_Val(tables, dir.Write("SEB_2.val", kTwoMetersFile)));
    EXPECT_EQ(tables.Values[705], 45292.5);
    EXPECT_EQ(tables.Tags[705].Quality, kQualityGood);
    EXPECT_EQ(tables.Values[709], 150);
    EXPECT_EQ(tables.Tags[709].Quality, kQualityGood);
    EXPECT_EQ(tables.Values[710], -0.25);
    EXPECT_EQ(tables.Tags[710].Quality, kQualityNotRead);
    EXPECT_EQ(tables.Meters[2].Numbers_Of_Params_Which_IN_Opros[2], 12);
    EXPECT_EQ(tables.Values[712], 45293);

    // Saving what was loaded must give the same bytes, qualities and parameter numbers included.
    ASSERT_TRUE(Save_Val(tables, dir.File("again.val")));
    EXPECT_EQ(dir.Read("again.val"), kTwoMetersFile);
}

TEST(ValueFile, DateNeverSetMakesTheDateItemBad) {
    // The limit lies between the second and third case: 0 and 100.22 count as never set, 100.23 as
    // a date. A NAN is bad as well, but does not end the load.
    const std::pair<const char*, int32_t> cases[] = {
        {" 0.00000000000000E+0000", kQualityBad},
        {" 1.00220000000000E+0002", kQualityBad},
        {" 1.00230000000000E+0002", kQualityGood},
        {" NAN", kQualityBad},
    };
    testsupport::TempDir dir;
    for (const auto& [date, quality] : cases) {
        Tables tables = TwoMeters();
        // Drops meter 2, so two lines make a complete file; meter 1 keeps its date tag 705.
        tables.Resize_Meters(1);
        ASSERT_TRUE(Load_Val(tables, dir.Write("SEB_2.val", std::string("0\r\n") + date + "\r\n")));
        EXPECT_EQ(tables.Tags[705].Quality, quality) << date;
    }
}

TEST(ValueFile, FaultsEndTheLoadKeepingWhatWasStored) {
    struct Case {
        const char* what;
        std::string bytes;
        // Breaks the tables before the load. The lambdas below capture nothing, which lets them
        // convert to this function pointer.
        void (*spoil)(Tables&);
        double stored = 0;  // at tag 709, meter 2's first value
    };
    const auto keep = [](Tables&) {};
    // Two tags are broken right at the edge: Values.size() is the first index past the values, and
    // a tag table of 709 ends at 708. The faulty date tag is met only after both parameters, so
    // 150 is already stored there; in the other cases nothing reaches tag 709.
    const Case cases[] = {
        {"cut after meter 1", "0\r\n 4.52925000000000E+0004\r\n1\r\n5\r\n", keep},
        {"value not a number", "0\r\n 4.52925000000000E+0004\r\n1\r\n5\r\nabc\r\n", keep},
        {"catalogue number out of range", "0\r\n 4.52925000000000E+0004\r\n1\r\n701\r\n1\r\n0\r\n", keep},
        {"tag beyond the value table", kTwoMetersFile,
         [](Tables& t) {
             t.Meters[2].Num_Of_Tags_Which_IN_Opros.Set(1, static_cast<int32_t>(t.Values.size()));
         }},
        {"tag beyond the tag table", kTwoMetersFile, [](Tables& t) { t.Resize_Tags(709); }},
        {"negative tag", kTwoMetersFile,
         [](Tables& t) { t.Meters[2].Num_Of_Tags_Which_IN_Opros.Set(1, -1); }},
        {"date tag beyond the tables", kTwoMetersFile,
         [](Tables& t) { t.Meters[2].date_opros_ch_Tag_OPC = 1 << 30; }, 150},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        Tables tables = TwoMeters();
        c.spoil(tables);
        EXPECT_FALSE(Load_Val(tables, dir.Write("SEB_2.val", c.bytes))) << c.what;
        EXPECT_EQ(tables.Values[705], 45292.5) << c.what;  // meter 1 was read before the fault
        EXPECT_EQ(tables.Values[709], c.stored) << c.what;
        // Holds for the 701 case too: a rejected catalogue number does not replace the one in the
        // table.
        EXPECT_EQ(tables.Meters[2].Numbers_Of_Params_Which_IN_Opros[1], 5) << c.what;
    }
}

TEST(ValueFile, MissingFileChangesNothing) {
    testsupport::TempDir dir;
    Tables tables = TwoMeters();
    EXPECT_FALSE(Load_Val(tables, dir.File("SEB_2.val")));
    EXPECT_EQ(tables.Tags[705].Quality, kQualityGood);
}

TEST(ValueFile, TagsOutsideTheTablesAreWrittenAsNotRead) {
    testsupport::TempDir dir;
    Tables tables = TwoMeters();
    tables.Meters[2].Num_Of_Tags_Which_IN_Opros.Set(2, -5);
    // Leaves tags 0 to 711. Values still has an index 712, but a tag must lie in both tables, so
    // the date set below is written as zero.
    tables.Resize_Tags(712);  // the date tag falls outside
    tables.Values[705] = 45292.5;
    tables.Values[709] = 150;
    tables.Values[712] = 45293;
    ASSERT_TRUE(Save_Val(tables, dir.File("SEB_2.val")));
    std::string expected = kTwoMetersFile;
    // The 26 characters are the 23 of the number, the line end and the quality digit. That digit
    // stays 5, here because the tag is unusable.
    expected.replace(expected.find("-2.50000000000000E-0001\r\n5"), 26, " 0.00000000000000E+0000\r\n5");
    expected.replace(expected.find(" 4.52930000000000E+0004"), 23, " 0.00000000000000E+0000");
    EXPECT_EQ(dir.Read("SEB_2.val"), expected);
}

}  // namespace
}  // namespace trelmo
