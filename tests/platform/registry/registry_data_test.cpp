/*
 * Exercises the in-memory registry tree and its text form. Keys are addressed by
 * backslash-separated paths, and writing a key brings its parents into being. Format and Parse
 * turn the whole tree into text and back, with equality of the trees as the measure.
 */
#include "platform/registry/registry_data.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(RegistryData, KeysAndValueNamesIgnoreLetterCaseAndKeepTheirFirstSpelling) {
    RegistryData data;
    ASSERT_TRUE(data.SetValue("CLSID\\{AB}\\LocalServer32", "", "/opt/trelmo"));
    EXPECT_TRUE(data.KeyExists("clsid\\{ab}"));
    EXPECT_TRUE(data.KeyExists("CLSID"));
    EXPECT_EQ(data.GetValue("clsid\\{AB}\\localserver32", ""), "/opt/trelmo");
    data.SetValue("clsid\\{ab}", "AppID", "x");
    data.SetValue("CLSID\\{AB}", "appid", "y");
    // The second write found the value under another letter case, so it replaced the data and kept
    // the name AppID.
    EXPECT_EQ(data.ValueNames("CLSID\\{AB}"), std::vector<std::string>{"AppID"});
    EXPECT_EQ(data.GetValue("CLSID\\{AB}", "APPID"), "y");
    EXPECT_EQ(data.SubKeys("CLSID"), std::vector<std::string>{"{AB}"});
}

TEST(RegistryData, DeletingAKeyTakesItsWholeSubtreeAndNothingBeside) {
    RegistryData data;
    data.CreateKey("A\\B\\C");
    // A space sorts below the backslash, so a delete that walks sorted keys must pass over this
    // one without removing it or stopping there.
    data.CreateKey("A b");  // sorts between "A" and its subkeys
    data.CreateKey("AB");
    data.CreateKey("A\\D");
    EXPECT_TRUE(data.DeleteKey("a"));
    EXPECT_FALSE(data.KeyExists("A"));
    EXPECT_FALSE(data.KeyExists("A\\B\\C"));
    EXPECT_FALSE(data.KeyExists("A\\D"));
    EXPECT_TRUE(data.KeyExists("A b"));
    EXPECT_TRUE(data.KeyExists("AB"));
    EXPECT_FALSE(data.DeleteKey("A"));
}

TEST(RegistryData, InvalidPathsAreRefused) {
    RegistryData data;
    for (const char* path : {"", "\\A", "A\\", "A\\\\B", "A\nB"})
        EXPECT_FALSE(data.CreateKey(path)) << path;
    // A refused path with a doubled backslash must not leave its valid first part A behind.
    EXPECT_EQ(data, RegistryData());
}

TEST(RegistryData, TextFormRoundTripsAwkwardValues) {
    RegistryData data;
    data.SetValue("Trelmo.OPCServer", "", "OPC Server for Trelmo");
    data.SetValue("K\\Sub [x]", "name \"q\"", "back\\slash\nline\ttab\rret =\"");
    // A key without values has nothing but its heading in the text, so this one shows that empty
    // keys survive.
    data.CreateKey("Empty");
    const std::string text = data.Format();
    EXPECT_NE(text.find("[Trelmo.OPCServer]\n@=\"OPC Server for Trelmo\"\n"), std::string::npos);
    EXPECT_EQ(RegistryData::Parse(text), data);
}

TEST(RegistryData, DamagedLinesAreSkippedAndTheRestKept) {
    const RegistryData data = RegistryData::Parse(
        "\"orphan\"=\"value before any key\"\n"
        "[Good]\r\n"
        "@=\"default\"\r\n"
        "\"unterminated=\"x\n"
        "garbage line\n"
        "\"trailing\"=\"v\" extra\n"
        "[\\bad]\n"
        "\"ignored\"=\"under a bad key\"\n"
        "[Good\\Child]\n"
        "\"n\"=\"v\"\n");
    EXPECT_EQ(data.GetValue("Good", ""), "default");
    // The bad heading also ends the section before it: otherwise "ignored" would be stored under
    // Good and show up here.
    EXPECT_EQ(data.ValueNames("Good"), std::vector<std::string>{""});
    EXPECT_EQ(data.GetValue("Good\\Child", "n"), "v");
    EXPECT_EQ(data.SubKeys("Good"), std::vector<std::string>{"Child"});
}

}  // namespace
}  // namespace platform
