/*
 * Reads, changes and saves INI settings held in memory as an IniFile. Load brings in the file, the
 * Read methods return a typed value or the caller's fallback, and the Write methods alter only
 * memory until Save puts the result on disk. Text in the file is CP1251 with CR LF line ends,
 * while callers pass and receive UTF-8. Lines that no write touches must come out byte for byte as
 * they went in.
 */
#include "platform/ini/ini_file.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

// The oddities are deliberate: a repeated key, a second [Other] section, an unclosed quote, a line
// without an equals sign, and a name in CP1251 bytes.
const char kSample[] =
    "; settings\r\n"
    "[TU]\r\n"
    "WrkTime=7\r\n"
    "\r\n"
    "[Other]\r\n"
    "Unknown = keep me \r\n"
    "Quoted=\"a b\"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Empty=\r\n"
    "no equals sign here\r\n"
    "Dup=first\r\n"
    "Dup=second\r\n"
    "[Flags]\r\n"
    "One=1\r\n"
    "Zero=0\r\n"
    "Five=5\r\n"
    "Minus=-1\r\n"
    "Word=yes\r\n"
    "Real=1.0\r\n"
    "Blank=\r\n"
    "Padded= 42 \r\n"
    "[Times]\r\n"
    "Good=01:01:01\r\n"
    "Short=7:05\r\n"
    "Late=24:00:00\r\n"
    "Text=noon\r\n"
    "[Other]\r\n"
    "Later=ignored\r\n"
    "[Profil]\r\n"
    "Name=\xD1\xE5\xE2\xE5\xF0\r\n";

// If loading fails, the test is marked as failed and goes on with an empty IniFile instead of
// dereferencing nothing.
IniFile LoadSample(const testsupport::TempDir& dir) {
    auto ini = IniFile::Load(dir.Write("cnf.ini", kSample));
    EXPECT_TRUE(ini.has_value());
    return ini.value_or(IniFile{});
}

TEST(IniFile, ReadsStrings) {
    testsupport::TempDir dir;
    const IniFile ini = LoadSample(dir);
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // Names match in any letter case. The first of two equal keys wins, and so does the first of
    // two equal sections, which is why Later is not found. Quotes are removed only as a matching
    // pair, so the half-open one stays. An empty value is a value and does not give the fallback.
    const Case cases[] = {
        {"TU", "WrkTime", "7"},
        {"tu", "WRKTIME", "7"},
        {"Other", "Unknown", "keep me"},
        {"Other", "Quoted", "a b"},
        {"Other", "Single", "x"},
        {"Other", "Half", "\"open"},
        {"Other", "Empty", ""},
        {"Other", "Dup", "first"},
        {"Other", "Later", "fallback"},
        {"Missing", "Key", "fallback"},
        {"TU", "Missing", "fallback"},
        {"Profil", "Name", "Север"},
        {"Other", "no equals sign here", "fallback"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ini.ReadString(c.section, c.key, "fallback"), c.value) << c.section << "/" << c.key;
    }
}

TEST(IniFile, ReadsIntegersAndBooleans) {
    testsupport::TempDir dir;
    const IniFile ini = LoadSample(dir);
    EXPECT_EQ(ini.ReadInteger("TU", "WrkTime", 3), 7);
    EXPECT_EQ(ini.ReadInteger("Flags", "Padded", 0), 42);
    EXPECT_EQ(ini.ReadInteger("Flags", "Word", 3), 3);
    EXPECT_EQ(ini.ReadInteger("Flags", "Missing", -8), -8);
    struct Case {
        const char* key;
        bool fallback;
        bool value;
    };
    // An integer other than zero counts as true, even 5 or -1. Text that is not an integer, such
    // as "1.0" or "yes", gives the fallback; Word and Real are tried with both fallbacks to prove
    // that.
    const Case cases[] = {
        {"One", false, true},  {"Zero", true, false},   {"Five", false, true},     {"Minus", false, true},
        {"Word", true, true},  {"Word", false, false},  {"Real", true, true},      {"Real", false, false},
        {"Blank", true, true}, {"Missing", true, true}, {"Missing", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadBool("Flags", c.key, c.fallback), c.value) << c.key;
}

TEST(IniFile, ReadsTimesOfDay) {
    testsupport::TempDir dir;
    const IniFile ini = LoadSample(dir);
    EXPECT_EQ(ini.ReadTime("Times", "Good", 1), 3661);
    EXPECT_EQ(ini.ReadTime("Times", "Short", 1), 7 * 3600 + 5 * 60);
    // An hour of 24 is out of range, so the fallback comes back instead of a value wrapped to
    // midnight.
    EXPECT_EQ(ini.ReadTime("Times", "Late", 1), 1);
    EXPECT_EQ(ini.ReadTime("Times", "Text", 1), 1);
    EXPECT_EQ(ini.ReadTime("Times", "Missing", 99), 99);
}

TEST(IniFile, WritingKeepsEveryOtherLineInPlace) {
    testsupport::TempDir dir;
    IniFile ini = LoadSample(dir);
    // The key is found despite its lower case, and the line keeps the spelling it has in the file.
    ini.WriteInteger("tu", "wrktime", 9);
    ini.WriteString("Other", "Dup", "third");
    ini.WriteBool("TU", "Added", true);
    ini.WriteTime("Fresh", "TimeArch", 1);
    ini.WriteString("Profil", "Name", "Юг");
    ASSERT_TRUE(ini.Save(dir.File("cnf.ini")));

    std::string expected = kSample;
    // Replaces the first match only. A failed ASSERT leaves just this lambda, not the whole test.
    const auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = expected.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at, from.size(), to);
    };
    // A new key goes straight after the last entry of its section, ahead of the blank line that
    // separates it from the next one.
    replace("WrkTime=7\r\n", "WrkTime=9\r\nAdded=1\r\n");
    replace("Dup=first", "Dup=third");
    // An unknown section is added at the end of the file, and the new name is stored as two CP1251
    // bytes.
    replace("Name=\xD1\xE5\xE2\xE5\xF0\r\n", "Name=\xDE\xE3\r\n[Fresh]\r\nTimeArch=00:00:01\r\n");
    EXPECT_EQ(dir.Read("cnf.ini"), expected);
}

TEST(IniFile, WritesFromNothingAndReadsBack) {
    testsupport::TempDir dir;
    // A file that does not exist loads as an empty one, so a first start can write its settings.
    auto ini = IniFile::Load(dir.File("new.ini"));
    ASSERT_TRUE(ini.has_value());
    ini->WriteBool("Can_Sync_Time", "Can_Sync_Time", false);
    ini->WriteTime("Time_Sync_Time", "Time_Sync_Time", 3661);
    // Times wrap around the day: -1 becomes 86399 seconds, which is 23:59:59.
    ini->WriteTime("Time_Sync_Time", "Wrapped", -1);
    // A line break inside a value would split the entry in two, so CR and LF each become a space.
    ini->WriteString("Profil", "ProfilSeparator", "a\r\nb");
    ASSERT_TRUE(ini->Save(dir.File("new.ini")));
    EXPECT_EQ(dir.Read("new.ini"),
              "[Can_Sync_Time]\r\nCan_Sync_Time=0\r\n"
              "[Time_Sync_Time]\r\nTime_Sync_Time=01:01:01\r\nWrapped=23:59:59\r\n"
              "[Profil]\r\nProfilSeparator=a  b\r\n");

    const auto back = IniFile::Load(dir.File("new.ini"));
    ASSERT_TRUE(back.has_value());
    EXPECT_FALSE(back->ReadBool("Can_Sync_Time", "Can_Sync_Time", true));
    EXPECT_EQ(back->ReadTime("Time_Sync_Time", "Time_Sync_Time", 0), 3661);
}

// The path names a folder, which exists but can't be read as a file. Load must tell this from a
// missing file, or a later Save could replace settings that were never read.
TEST(IniFile, UnreadableFileIsNotTakenForEmpty) {
    testsupport::TempDir dir;
    EXPECT_FALSE(IniFile::Load(dir.path().string()).has_value());
}

}  // namespace
}  // namespace platform
