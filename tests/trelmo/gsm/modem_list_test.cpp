/*
 * Saves and loads the modem list as a text file and checks the exact bytes, the values read back
 * and what is left in the list after a failed load. The file has the count, then fifteen lines for
 * each modem, then one line for each modem with its flag for calling several numbers. Since lines
 * have no names, only their order tells which field they fill. A load can fail before it changes
 * the list or halfway through it, and the tests pin down both cases.
 */
#include "trelmo/gsm/modem_list.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "tests/support/temp_dir.h"

namespace trelmo {
namespace {

// The last line gets its line end too, as in a saved file.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// Modems count from 1. Slots above Kol_Modems can be reached as well, which the test of a
// malformed file uses.
TGSMmodem& Modem(ModemList& list, int i) {
    return list.Modems[static_cast<std::size_t>(i)];
}

TEST(ModemListFile, SavesTheFileLayoutAndReadsItBack) {
    testsupport::TempDir dir;
    ModemList list;
    list.Kol_Modems = 3;
    TGSMmodem& first = Modem(list, 1);
    // A name in Cyrillic, to show the change of encoding: in the file each letter is one byte of
    // code page 1251.
    first.Name = "Подстанция";
    first.ComPort = "\\\\.\\COM3";
    first.TypeGSMmodem = kGatewayMerc228;
    first.NomerPortaMerc228 = 2;
    first.NomerTelefona = "+79001234567";
    first.Disconnect_after_opros = true;
    first.count_povtor_nabor = 2;
    first.Interval_megdu_popitkami = 10;
    first.Skorost_Porta_merc228 = 4;
    first.Type_obmen228 = true;
    first.Timeout_propuska_packeta_merc228 = 1500;
    first.Pauza_zavershenija_packeta_merc228 = 8;
    first.Interval_megdu_sborom_dannih = 5;
    first.Stroka_inicializacii = "71,0,1";
    first.Timeout_Wait_otvet_from_GSMmodem = 2000;
    // Run-time state is not stored.
    first.Errors = "Идет обмен";
    first.Connected = true;
    first.Nomer_Packeta = 17;
    Modem(list, 2).Name = "M2";
    Modem(list, 2).TypeGSMmodem = kOtherGSMmodem;
    Modem(list, 2).Zvonit_na_neskolko_GSMmodemov = true;
    Modem(list, 2).Stroka_inicializacii.clear();
    Modem(list, 3).Name = "M3";

    ASSERT_TRUE(Save_Modems(list, dir.File(kModemListFileName)));
    const std::string text = dir.Read(kModemListFileName);
    // The first "M2" is the name of the second modem, so this part is the count and all fifteen
    // lines of the first. The fourth line, 0, is the gateway type.
    EXPECT_EQ(text.substr(0, text.find("M2")),
              Lines({"3", "\xCF\xEE\xE4\xF1\xF2\xE0\xED\xF6\xE8\xFF", "\\\\.\\COM3", "0", "2", "+79001234567",
                     "1", "2", "10", "4", "1", "1500", "8", "5", "71,0,1", "2000"}));
    // Modem 2 alone calls several numbers: the file ends with 0, 1, 0.
    EXPECT_TRUE(text.ends_with(Lines({"400", "0", "1", "0"})));

    ModemList loaded;
    ASSERT_TRUE(Load_Modems(loaded, dir.File(kModemListFileName)));
    ASSERT_EQ(loaded.Kol_Modems, 3);
    const TGSMmodem& back = Modem(loaded, 1);
    EXPECT_EQ(back.Name, "Подстанция");
    EXPECT_EQ(back.ComPort, "\\\\.\\COM3");
    EXPECT_EQ(back.NomerPortaMerc228, 2);
    EXPECT_EQ(back.NomerTelefona, "+79001234567");
    EXPECT_TRUE(back.Disconnect_after_opros);
    EXPECT_EQ(back.count_povtor_nabor, 2);
    EXPECT_EQ(back.Interval_megdu_popitkami, 10);
    EXPECT_EQ(back.Skorost_Porta_merc228, 4);
    EXPECT_TRUE(back.Type_obmen228);
    EXPECT_EQ(back.Timeout_propuska_packeta_merc228, 1500);
    EXPECT_EQ(back.Pauza_zavershenija_packeta_merc228, 8);
    EXPECT_EQ(back.Interval_megdu_sborom_dannih, 5);
    EXPECT_EQ(back.Timeout_Wait_otvet_from_GSMmodem, 2000);
    EXPECT_FALSE(back.Zvonit_na_neskolko_GSMmodemov);
    // The loaded list is a new one, so these run-time fields must still have their starting
    // values: the file brings nothing for them.
    EXPECT_TRUE(back.Errors.empty());
    EXPECT_FALSE(back.Connected);
    EXPECT_EQ(back.Nomer_Packeta, 0);
    EXPECT_EQ(Modem(loaded, 2).TypeGSMmodem, kOtherGSMmodem);
    EXPECT_TRUE(Modem(loaded, 2).Zvonit_na_neskolko_GSMmodemov);
    EXPECT_EQ(Modem(loaded, 2).Stroka_inicializacii, "");
    EXPECT_EQ(Modem(loaded, 3).Name, "M3");
}

TEST(ModemListFile, ReadsNumbersWithTrailingTextAndFlagsOnlyAsOne) {
    testsupport::TempDir dir;
    // The lines follow the saved order. "1 modems" and "3 tries" are read as 1 and 3, and " 1" as
    // type 1 despite the space. The last line is the flag for several numbers; its 2 counts as
    // off, like the 2 after the telephone number.
    dir.Write("a.gsm", Lines({"1 modems", "GSM", "\\\\.\\COM2", " 1", "1", "  8 800 ", "2", "3 tries", "4",
                              "6", "0", "600", "4", "0", "  71,0,1 ", "400", "2"}));
    ModemList list;
    ASSERT_TRUE(Load_Modems(list, dir.File("a.gsm")));
    EXPECT_EQ(list.Kol_Modems, 1);
    const TGSMmodem& m = Modem(list, 1);
    EXPECT_EQ(m.TypeGSMmodem, kOtherGSMmodem);
    EXPECT_EQ(m.NomerTelefona, "  8 800 ");  // a text line is the whole line
    EXPECT_FALSE(m.Disconnect_after_opros);  // 2 is no 1
    EXPECT_EQ(m.count_povtor_nabor, 3);
    EXPECT_EQ(m.Stroka_inicializacii, "  71,0,1 ");
    EXPECT_FALSE(m.Zvonit_na_neskolko_GSMmodemov);
}

TEST(ModemListFile, MalformedFileStopsAtTheFaultyLineKeepingTheCount) {
    testsupport::TempDir dir;
    ModemList list;
    list.Kol_Modems = 1;
    // Slot 2 lies beyond the count of 1 but is filled beforehand, to show that the load overwrites
    // its name and port before it fails.
    Modem(list, 2).Name = "kept";
    Modem(list, 2).ComPort = "kept port";
    // The "x" stands where the type of modem 2 belongs and is no number. The load returns false
    // there, with the count already 2 and the first modem replaced, so after a failure the list
    // may be a mix of old and new.
    dir.Write("bad.gsm", Lines({"2", "A", "\\\\.\\COM1", "0", "1", "", "0", "0", "0", "6", "0", "600", "4",
                                "0", "", "400", "B", "\\\\.\\COM9", "x"}));
    EXPECT_FALSE(Load_Modems(list, dir.File("bad.gsm")));
    EXPECT_EQ(list.Kol_Modems, 2);
    EXPECT_EQ(Modem(list, 1).Name, "A");
    // The second modem was read up to the faulty type line.
    EXPECT_EQ(Modem(list, 2).Name, "B");
    EXPECT_EQ(Modem(list, 2).ComPort, "\\\\.\\COM9");
    // The type keeps the value it had, since the faulty line stores nothing.
    EXPECT_EQ(Modem(list, 2).TypeGSMmodem, kGatewayMerc228);
}

TEST(ModemListFile, MissingFileOrTooManyModemsLeaveTheListAlone) {
    testsupport::TempDir dir;
    ModemList list;
    list.Kol_Modems = 1;
    Modem(list, 1).Name = "old";
    EXPECT_FALSE(Load_Modems(list, dir.File("missing.gsm")));
    // The count is checked before anything is stored, so 141 and -1 leave both the count and the
    // first modem as they were, unlike a fault further down the file.
    dir.Write("many.gsm", Lines({"141"}));
    EXPECT_FALSE(Load_Modems(list, dir.File("many.gsm")));
    dir.Write("negative.gsm", Lines({"-1"}));
    EXPECT_FALSE(Load_Modems(list, dir.File("negative.gsm")));
    EXPECT_EQ(list.Kol_Modems, 1);
    EXPECT_EQ(Modem(list, 1).Name, "old");
}

TEST(ModemListFile, EmptyListIsOneLine) {
    testsupport::TempDir dir;
    ModemList list;
    ASSERT_TRUE(Save_Modems(list, dir.File("empty.gsm")));
    EXPECT_EQ(dir.Read("empty.gsm"), "0\r\n");
    // Set to 5 so that the 0 has to come from the file. An empty list is a successful load, not a
    // failure.
    list.Kol_Modems = 5;
    ASSERT_TRUE(Load_Modems(list, dir.File("empty.gsm")));
    EXPECT_EQ(list.Kol_Modems, 0);
}

}  // namespace
}  // namespace trelmo
