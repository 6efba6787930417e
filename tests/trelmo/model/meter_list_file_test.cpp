/*
 * Loads and saves the meter list through real files in a temporary directory and checks both the
 * tables and the bytes. A list is CR LF lines: the number of meters, one block per meter, then
 * eight further lines per meter. The fixture serves as the whole, correct list, while OneMeter
 * builds small lists in which a single value can be spoiled. Saving also involves a key file
 * beside the list, which protects the passwords, so several tests move, spoil or replace that key
 * between a save and a load.
 */
#include "trelmo/model/meter_list_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/support/temp_dir.h"
#include "tests/trelmo/model/model_test_support.h"
#include "trelmo/model/password_protection.h"

namespace trelmo {
namespace {

using testing::FixturePath;

// The fixture's meters in their file order, and the lines that hold their passwords.
constexpr std::size_t kFixtureLines = 64;
constexpr std::size_t kPasswordLines[] = {5, 30};  // 0-based

// Empty lines are kept as empty strings, so JoinCrLf restores the same bytes. For "a\r\nb\r\n"
// start moves 0, 3, 6 and ends at the size; text after the last CR LF would leave start short and
// fail the check.
std::vector<std::string> SplitCrLf(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(bytes.substr(start, end - start));
    }
    EXPECT_EQ(start, bytes.size()) << "every line ends with CR LF";
    return lines;
}

std::string JoinCrLf(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const auto& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

// Goes through a copy because TempDir reads files by their name inside its own directory.
std::string FixtureBytes() {
    testsupport::TempDir dir;
    std::filesystem::copy_file(FixturePath("SEB_2.cfg"), dir.File("copy"));
    return dir.Read("copy");
}

TEST(MeterListFile, HandMadeListReads) {
    Tables tables;
    const MeterListLoad load = Load_Cfg(tables, FixturePath("SEB_2.cfg"));
    EXPECT_TRUE(load.found);
    EXPECT_TRUE(load.complete);
    EXPECT_EQ(load.passwords_lost, 0);
    ASSERT_EQ(tables.Kol_SET4TM, 2);
    // Meters count from slot 1, and the table has two slots more than there are meters: two meters
    // make four.
    EXPECT_EQ(tables.Meters.size(), 4u);
    EXPECT_EQ(tables.Telefony.size(), 4u);
    // No tag is numbered yet: the value tables stay as small as the tag table.
    EXPECT_TRUE(tables.Values.empty());
    EXPECT_TRUE(tables.StrValues.empty());

    const TSET4TM& a = tables.Meters[1];
    EXPECT_EQ(a.Name, "Подстанция 1");
    EXPECT_EQ(a.Port, "\\\\.\\COM3");
    EXPECT_EQ(a.skorost, 9600);
    EXPECT_EQ(a.Adress_SEB_2, "001");
    EXPECT_EQ(a.Password, "12345");
    ASSERT_EQ(a.Kol_Params, 3);
    // The selection counts from 1 as well, in the order of the file.
    EXPECT_EQ(a.Numbers_Of_Params_Which_IN_Opros[1], 1);
    EXPECT_EQ(a.Numbers_Of_Params_Which_IN_Opros[2], 5);
    EXPECT_EQ(a.Numbers_Of_Params_Which_IN_Opros[3], 12);
    EXPECT_EQ(a.Ki, 40);
    EXPECT_EQ(a.parity, "E");
    EXPECT_EQ(a.Timeout, 500);
    EXPECT_FALSE(a.DTR);
    EXPECT_TRUE(a.AutoOpenChan);
    EXPECT_EQ(a.TypeCRC, 2);
    EXPECT_FALSE(a.download_Profil_N_2);
    EXPECT_FALSE(a.Zapret_Avto_Opros);
    EXPECT_EQ(a.Rus_Name, "Счетчик ввода");
    EXPECT_EQ(a.RTU_TCP, 0);
    EXPECT_TRUE(a.Virtual_com);
    EXPECT_EQ(tables.Telefony[1].NomerTelefona, "");

    const TSET4TM& b = tables.Meters[2];
    EXPECT_EQ(b.Name, "ТП-2 Ввод №2");
    EXPECT_EQ(b.Port, "127.0.0.1");
    // Leading blanks belong to the value: neither the address nor the all-blank password is
    // trimmed.
    EXPECT_EQ(b.Adress_SEB_2, "  7");
    EXPECT_EQ(b.Password, "     ");
    EXPECT_EQ(b.Kol_Params, 0);
    EXPECT_EQ(b.Ku, 100);
    EXPECT_EQ(b.Ki, 200);
    EXPECT_EQ(b.Delitel_E, 1000);
    EXPECT_EQ(b.Delitel_I, 1000);
    EXPECT_EQ(b.PeriodZasch, 15);
    EXPECT_EQ(b.Delitel_Psum, 1000);
    EXPECT_TRUE(b.DTR);
    EXPECT_EQ(b.Delitel_Pabc_Q, 250000);
    EXPECT_TRUE(b.RTS);
    EXPECT_FALSE(b.AutoOpenChan);
    EXPECT_FALSE(b.AutoCRC);
    EXPECT_EQ(b.Persent, 5);
    EXPECT_EQ(b.TypeCRC, 1);
    EXPECT_EQ(b.ReadZachPar, 1);
    EXPECT_TRUE(b.download_Profil_N_2);
    EXPECT_TRUE(b.Zapret_Avto_Opros);
    EXPECT_EQ(b.Rus_Name, "Ввод «2»");
    EXPECT_EQ(b.RTU_TCP, 1);
    EXPECT_EQ(b.PortTCP, 32101);
    EXPECT_FALSE(b.Virtual_com);
    EXPECT_EQ(tables.Telefony[2].NomerTelefona, "+79001234567");
    EXPECT_EQ(tables.Telefony[2].Strokainicializacii, "AT+CBST=71,0,1");
}

TEST(MeterListFile, ListWrittenAndReadAgainIsTheSame) {
    testsupport::TempDir dir;
    Tables first;
    Load_Cfg(first, FixturePath("SEB_2.cfg"));
    ASSERT_EQ(Save_Cfg(first, dir.File("SEB_2.cfg")), MeterListSave::Saved);
    std::vector<std::string> written = SplitCrLf(dir.Read("SEB_2.cfg"));

    Tables second;
    ASSERT_TRUE(Load_Cfg(second, dir.File("SEB_2.cfg")).complete);
    ASSERT_EQ(Save_Cfg(second, dir.File("again.cfg")), MeterListSave::Saved);
    std::vector<std::string> rewritten = SplitCrLf(dir.Read("again.cfg"));

    // Byte for byte but for the passwords, which are protected with a fresh nonce on every save;
    // the port keeps its new name.
    std::vector<std::string> expected = SplitCrLf(FixtureBytes());
    ASSERT_EQ(expected.size(), kFixtureLines);
    // The port of the first meter: the load replaces the old form of the name, and the save does
    // not turn it back.
    expected[2] = "\\\\.\\COM3";
    ASSERT_EQ(written.size(), kFixtureLines);
    ASSERT_EQ(rewritten.size(), kFixtureLines);
    // The second list was saved as again.cfg in the same directory, yet this one key opens the
    // passwords of both.
    const auto key = PasswordKey::Load(dir.File("SEB_2.key"));
    ASSERT_TRUE(key.has_value());
    for (std::size_t line : kPasswordLines) {
        EXPECT_TRUE(IsProtectedPassword(written[line]));
        // Comparing two saves of the same password shows that the protected text changes each
        // time, so whole files cannot be compared until the plain passwords are put back.
        EXPECT_NE(written[line], rewritten[line]);
        EXPECT_EQ(key->Unprotect(written[line]), expected[line]);
        EXPECT_EQ(key->Unprotect(rewritten[line]), expected[line]);
        written[line] = rewritten[line] = expected[line];
    }
    EXPECT_EQ(JoinCrLf(written), JoinCrLf(expected));
    EXPECT_EQ(JoinCrLf(rewritten), JoinCrLf(expected));
}

TEST(MeterListFile, EmptyListIsTheSingleLineZero) {
    testsupport::TempDir dir;
    Tables tables;
    ASSERT_EQ(Save_Cfg(tables, dir.File("SEB_2.cfg")), MeterListSave::Saved);
    EXPECT_EQ(dir.Read("SEB_2.cfg"), "0\r\n");
    // With no password to protect, saving must not create a key.
    EXPECT_FALSE(std::filesystem::exists(dir.File("SEB_2.key")));

    // Leftover meters show that a list of zero really empties the table: three meters shrink to
    // none, leaving the two extra slots.
    tables.Resize_Meters(3);
    const MeterListLoad load = Load_Cfg(tables, dir.File("SEB_2.cfg"));
    EXPECT_TRUE(load.complete);
    EXPECT_EQ(tables.Kol_SET4TM, 0);
    EXPECT_EQ(tables.Meters.size(), 2u);
    EXPECT_TRUE(tables.Values.empty());
}

TEST(MeterListFile, MissingFileLeavesTheListAndSizesValues) {
    testsupport::TempDir dir;
    Tables tables;
    tables.Resize_Meters(1);
    tables.Meters[1].Name = "kept";
    // Without a file the existing tags stay valid, so the value tables must grow to match them.
    // After a successful load they are empty instead, because the tags have yet to be numbered.
    tables.Resize_Tags(708);  // the tags numbered last
    const MeterListLoad load = Load_Cfg(tables, dir.File("SEB_2.cfg"));
    EXPECT_FALSE(load.found);
    EXPECT_EQ(tables.Kol_SET4TM, 1);
    EXPECT_EQ(tables.Meters[1].Name, "kept");
    EXPECT_EQ(tables.Values.size(), 708u);
    EXPECT_EQ(tables.StrValues.size(), 708u);
}

// Lines of a list with one meter whose block holds the given Port, Kol_Params and selection.
std::string OneMeter(const std::string& port, const std::string& kol_params, const std::string& selection) {
    return "1\r\nm\r\n" + port + "\r\n9600\r\n001\r\n12345\r\n" + kol_params +
           "\r\n1\r\n1\r\n100\r\n10000\r\n0\r\nN\r\n100\r\n0\r\n0\r\n1000\r\n0\r\n1\r\n1\r\n0\r\n2\r\n0\r\n" +
           selection + "0\r\n\r\n0\r\n\r\nru\r\n0\r\n32100\r\n0\r\n";
}

// Only "Com", one digit from 1 to 9 and a colon is renamed. Another case, a zero, two digits, a
// missing colon or a leading blank leaves the name as it was.
TEST(MeterListFile, OnlyTheExactOldPortNamesAreRenamed) {
    const std::pair<const char*, const char*> cases[] = {
        {"Com1:", "\\\\.\\COM1"}, {"Com9:", "\\\\.\\COM9"}, {"COM3:", "COM3:"},
        {"com3:", "com3:"},       {"Com0:", "Com0:"},       {"Com10:", "Com10:"},
        {"Com3", "Com3"},         {" Com3:", " Com3:"},     {"/dev/ttyUSB0", "/dev/ttyUSB0"},
    };
    testsupport::TempDir dir;
    for (const auto& [port, loaded] : cases) {
        Tables tables;
        ASSERT_TRUE(Load_Cfg(tables, dir.Write("SEB_2.cfg", OneMeter(port, "0", ""))).complete) << port;
        EXPECT_EQ(tables.Meters[1].Port, loaded) << port;
    }
}

// The load also says where it stopped and why, for the operator.
TEST(MeterListFile, FaultyValuesEndTheLoadKeepingWhatWasRead) {
    struct Case {
        const char* what;
        std::string bytes;
        // A meter counts as soon as its block has begun, so a fault inside the block still leaves
        // one.
        int32_t meters;
        int32_t kol_params;  // of the last meter
        LineFault fault;
        // Counted from 1; zero when there was no fault, and also when the file has no line at all.
        std::size_t line;
    };
    using enum LineFault;
    const Case cases[] = {
        {"whole", OneMeter("p", "2", "3\r\n4\r\n"), 1, 2, None, 0},
        {"Kol_Params too big", OneMeter("p", "701", "3\r\n"), 1, 0, OutOfRange, 7},
        {"Kol_Params negative", OneMeter("p", "-1", ""), 1, 0, OutOfRange, 7},
        {"Kol_Params not a number", OneMeter("p", "x", ""), 1, 0, NotAValue, 7},
        {"catalogue number too big", OneMeter("p", "3", "3\r\n701\r\n5\r\n"), 1, 1, OutOfRange, 25},
        {"catalogue number negative", OneMeter("p", "2", "-3\r\n4\r\n"), 1, 0, OutOfRange, 24},
        {"count negative", "-1\r\n", 0, 0, OutOfRange, 1},
        {"count not a number", "two\r\n", 0, 0, NotAValue, 1},
        {"count beyond every tag number", "4000000\r\n", 0, 0, OutOfRange, 1},
        {"empty file", "", 0, 0, Ended, 0},
        {"binary", std::string("\0\xff\x98\r\n", 4), 0, 0, NotAValue, 1},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        // New tables for each case, so that nothing read earlier can pass for a result of this
        // one.
        Tables tables;
        const MeterListLoad load = Load_Cfg(tables, dir.Write("SEB_2.cfg", c.bytes));
        EXPECT_TRUE(load.found) << c.what;
        // Keyed on the name of the first case: renaming it breaks this check.
        EXPECT_EQ(load.complete, std::string(c.what) == "whole") << c.what;
        EXPECT_EQ(load.bytes, c.bytes) << c.what;
        EXPECT_EQ(load.stop.fault, c.fault) << c.what;
        EXPECT_EQ(load.stop.line, c.line) << c.what;
        ASSERT_EQ(tables.Kol_SET4TM, c.meters) << c.what;
        EXPECT_EQ(tables.Meters.size(), static_cast<std::size_t>(c.meters) + 2) << c.what;
        if (c.meters > 0) {
            EXPECT_EQ(tables.Meters[1].Kol_Params, c.kol_params) << c.what;
        }
    }
}

TEST(MeterListFile, UnreadableFileIsFoundButLeavesTheListAlone) {
    testsupport::TempDir dir;
    // A directory in place of the file makes reading fail with EISDIR even for root, whom
    // permission bits would not stop.
    std::filesystem::create_directory(dir.File("SEB_2.cfg"));
    Tables tables;
    const MeterListLoad load = Load_Cfg(tables, dir.File("SEB_2.cfg"));
    EXPECT_TRUE(load.Cut());
    EXPECT_EQ(load.error, EISDIR);
    EXPECT_EQ(tables.Kol_SET4TM, 0);
}

TEST(MeterListFile, HugeCountAllocatesOnlyForTheMetersPresent) {
    testsupport::TempDir dir;
    std::string bytes = OneMeter("p", "0", "");
    // 3000000 passes the count check that refuses 4000000 in the test of faulty values, so only
    // reading line by line limits the memory. After the one block, its eight closing lines are
    // taken as the start of a second meter, and there the file ends: two meters, four slots.
    bytes.replace(0, 1, "3000000");
    Tables tables;
    const MeterListLoad load = Load_Cfg(tables, dir.Write("SEB_2.cfg", bytes));
    EXPECT_FALSE(load.complete);
    EXPECT_EQ(tables.Kol_SET4TM, 2);  // the one meter and the block begun from the section lines
    EXPECT_EQ(tables.Meters.size(), 4u);
    EXPECT_TRUE(tables.Values.empty());
}

TEST(MeterListFile, EveryCutOfTheListLoadsWhatPrecedesTheCut) {
    const std::vector<std::string> lines = SplitCrLf(FixtureBytes());
    testsupport::TempDir dir;
    for (std::size_t cut = 0; cut < lines.size(); ++cut) {
        const std::vector<std::string> kept(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(cut));
        Tables tables;
        const MeterListLoad load = Load_Cfg(tables, dir.Write("SEB_2.cfg", JoinCrLf(kept)));
        EXPECT_FALSE(load.complete) << cut;
        const int32_t expected_meters = cut <= 1 ? 0 : cut <= 26 ? 1 : 2;
        ASSERT_EQ(tables.Kol_SET4TM, expected_meters) << cut;
        if (expected_meters > 0) {
            // Meter 1's three selected parameters are lines 23..25.
            const int32_t selected = cut <= 23 ? 0 : std::min<int32_t>(static_cast<int32_t>(cut) - 23, 3);
            EXPECT_EQ(tables.Meters[1].Kol_Params, selected) << cut;
            EXPECT_EQ(tables.Meters[1].Name, "Подстанция 1") << cut;
        }
    }
    // Cut after the blocks: the later fields keep their defaults.
    Tables tables;
    // 1 + 25 + 22 = 48 lines hold the count and both blocks; the 16 lines after them, eight for
    // each meter, are gone.
    Load_Cfg(tables, dir.Write("SEB_2.cfg", JoinCrLf({lines.begin(), lines.begin() + 48})));
    ASSERT_EQ(tables.Kol_SET4TM, 2);
    EXPECT_TRUE(tables.Meters[2].TypeCRC == 1 && tables.Meters[2].ReadZachPar == 1);
    EXPECT_FALSE(tables.Meters[2].Zapret_Avto_Opros);
    EXPECT_EQ(tables.Meters[2].PortTCP, 32100);
}

TEST(MeterListFile, PasswordsThatCannotBeOpenedLoadAsBlanks) {
    testsupport::TempDir dir;
    Tables tables;
    Load_Cfg(tables, FixturePath("SEB_2.cfg"));
    ASSERT_EQ(Save_Cfg(tables, dir.File("SEB_2.cfg")), MeterListSave::Saved);

    Tables with_key;
    EXPECT_EQ(Load_Cfg(with_key, dir.File("SEB_2.cfg")).passwords_lost, 0);
    EXPECT_EQ(with_key.Meters[1].Password, "12345");

    // Moved away rather than spoiled, so that the load finds no key at all. The list still loads
    // completely: lost passwords are counted, not treated as a fault.
    std::filesystem::rename(dir.File("SEB_2.key"), dir.File("elsewhere.key"));
    Tables without_key;
    const MeterListLoad load = Load_Cfg(without_key, dir.File("SEB_2.cfg"));
    EXPECT_TRUE(load.complete);
    EXPECT_EQ(load.passwords_lost, 2);
    EXPECT_EQ(without_key.Meters[1].Password, "     ");
    EXPECT_EQ(without_key.Meters[1].Name, "Подстанция 1");

    // A fresh key (another installation) opens nothing either.
    ASSERT_TRUE(PasswordKey::LoadOrCreate(dir.File("SEB_2.key")).has_value());
    Tables foreign_key;
    EXPECT_EQ(Load_Cfg(foreign_key, dir.File("SEB_2.cfg")).passwords_lost, 2);
    EXPECT_EQ(foreign_key.Meters[2].Password, "     ");
}

TEST(MeterListFile, SaveWithoutAUsableKeyLeavesTheFileAlone) {
    testsupport::TempDir dir;
    Tables tables;
    Load_Cfg(tables, FixturePath("SEB_2.cfg"));
    const std::string old_list = dir.Write("SEB_2.cfg", "old list\r\n");

    // A key file that cannot be used must not be replaced by a new key, as the passwords protected
    // with the old one could then never be opened. The save gives up before touching the list.
    dir.Write("SEB_2.key", "not a key");
    EXPECT_EQ(Save_Cfg(tables, old_list), MeterListSave::KeyUnavailable);
    EXPECT_EQ(dir.Read("SEB_2.cfg"), "old list\r\n");
    EXPECT_EQ(dir.Read("SEB_2.key"), "not a key");

    std::filesystem::remove(dir.File("SEB_2.key"));
    // A directory under the key's name can be neither read as a key nor replaced by a new file.
    std::filesystem::create_directory(dir.File("SEB_2.key"));
    EXPECT_EQ(Save_Cfg(tables, old_list), MeterListSave::KeyUnavailable);
    EXPECT_EQ(dir.Read("SEB_2.cfg"), "old list\r\n");
}

TEST(MeterListFile, FailedWriteIsReported) {
    testsupport::TempDir dir;
    Tables tables;
    Load_Cfg(tables, FixturePath("SEB_2.cfg"));
    // The key can be created here, so the failure comes from writing the list itself and has its
    // own result.
    std::filesystem::create_directory(dir.File("SEB_2.cfg"));
    EXPECT_EQ(Save_Cfg(tables, dir.File("SEB_2.cfg")), MeterListSave::WriteFailed);
}

TEST(MeterListFile, SaveStaysWithinTheRecordsBounds) {
    testsupport::TempDir dir;
    Tables tables;
    tables.Resize_Meters(1);
    // A record has room for 700 selected numbers. The save must write 700 as the count, not 5000,
    // or the load would refuse the line as out of range.
    tables.Meters[1].Kol_Params = 5000;
    tables.Kol_SET4TM = 7;  // out of step with the vectors: only slots 1 and 2 exist
    ASSERT_EQ(Save_Cfg(tables, dir.File("SEB_2.cfg")), MeterListSave::Saved);
    Tables back;
    EXPECT_TRUE(Load_Cfg(back, dir.File("SEB_2.cfg")).complete);
    // Seven meters were claimed, but the table ends at slot 2, so two are written and the count in
    // the file agrees with its blocks.
    EXPECT_EQ(back.Kol_SET4TM, 2);
    EXPECT_EQ(back.Meters[1].Kol_Params, 700);
}

}  // namespace
}  // namespace trelmo
