/*
 * Runs Load_Settings and Save_Settings on ini files in a temporary directory or on the cnf.ini
 * fixture, then compares the fields and the bytes of the file. Several tests first put a wrong
 * value in a field, because a load has to overwrite it even when the key is absent or its text is
 * unusable. A save takes the path of the value file too, and the tests check both effects: which
 * keys it rewrites and that the value file goes. Keys that are read but not written back are
 * checked by changing the field and finding the old text still in the file.
 */
#include "trelmo/model/settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"
#include "tests/trelmo/model/model_test_support.h"

namespace trelmo {
namespace {

// Every key but "WrkTime" with its default, in the order a new file gets them.
const char kDefaultFile[] =
    "[Zasch]\r\nInteval_Zasch=0\r\nGet_Zach_Par=0\r\n"
    "[Arhc_Period_Timeout]\r\nArhc_Period_Timeout=12\r\n"
    "[Can_Arhc_period]\r\nCan_Arhc_period=0\r\n"
    "[Profil]\r\nTimeArch=00:00:01\r\nCanArch_Profil_by_Timer=0\r\nProfilSeparator=;\r\n"
    "[Time_Sync_Time]\r\nTime_Sync_Time=01:01:01\r\n"
    "[Can_Sync_Time]\r\nCan_Sync_Time=0\r\n"
    "[PQ_avg]\r\nCalc_PQ_avg=1\r\nTime_Integr_PQ_avg=3\r\n"
    "[Timeout_Merc230]\r\nTimeout_Merc230=10\r\n"
    "[Povtor_Zapros]\r\nPovtor_Zapros=0\r\n"
    "[Interval_oprosa_ch]\r\nInterval_oprosa_ch=0\r\n"
    "[Save_Obmen_v_File]\r\nSave_Obmen_v_File=0\r\n"
    "[Group_Read_P_I_U]\r\nGroup_Read_P_I_U=0\r\n"
    "[P_S_Q_kVt]\r\nP_S_Q_kVt=0\r\n"
    "[UseWebServer]\r\nUseWebServer=0\r\n"
    "[Port_WebServ]\r\nPort_WebServ=80\r\n"
    "[Arch_To_bd_SQL]\r\nArch_To_bd_SQL=0\r\n"
    "[Interval_arch]\r\nInterval_arch=10\r\n"
    "[Fast_Frame_End]\r\nFast_Frame_End=1\r\n";

TEST(SettingsFile, MissingFileGivesEveryDefault) {
    testsupport::TempDir dir;
    Settings settings;
    // Three non-default values, so that the defaults seen below must come from the load and not
    // from the state the object already had.
    settings.Port_WebServ = 1;
    settings.Fast_Frame_End = false;
    settings.WrkTime = 0;
    Load_Settings(settings, dir.File("cnf.ini"));
    EXPECT_EQ(settings.WrkTime, 3);
    // The file does not exist yet, so this save builds it whole from the loaded defaults; the
    // missing value file does not make it fail. WrkTime stays out of the text, which is why it has
    // its own check above.
    ASSERT_TRUE(Save_Settings(settings, dir.File("cnf.ini"), dir.File("SEB_2.val")));
    EXPECT_EQ(dir.Read("cnf.ini"), kDefaultFile);
}

TEST(SettingsFile, ReadsEveryKeyButTheSeparator) {
    Settings settings;
    Load_Settings(settings, testing::FixturePath("cnf.ini"));
    EXPECT_EQ(settings.WrkTime, 7);
    EXPECT_EQ(settings.Inteval_Zasch, 30);
    EXPECT_TRUE(settings.Get_Zach_Par);
    EXPECT_EQ(settings.Arhc_Period_Timeout, 6);
    EXPECT_TRUE(settings.Can_Arhc_period);
    // Times of day are held as seconds since midnight: 23:30:00 is 82800 + 1800 = 84600.
    EXPECT_EQ(settings.TimeArch, 23 * 3600 + 30 * 60);
    EXPECT_TRUE(settings.CanArch_Profil_by_Timer);
    // The fixture holds "|" here, yet a load gives ";": the separator in the file is not taken
    // over.
    EXPECT_EQ(settings.ProfilSeparator, ";");
    EXPECT_EQ(settings.Time_Sync_Time, 2 * 3600 + 3 * 60 + 4);
    EXPECT_TRUE(settings.Can_Sync_Time);  // written as 2
    EXPECT_FALSE(settings.Calc_PQ_avg);
    EXPECT_EQ(settings.Time_Integr_PQ_avg, 15);
    EXPECT_EQ(settings.Timeout_Merc230, 150);
    EXPECT_EQ(settings.Povtor_Zapros, 2);
    EXPECT_EQ(settings.Interval_oprosa_ch, 60);
    EXPECT_TRUE(settings.Save_Obmen_v_File);
    EXPECT_TRUE(settings.Group_Read_P_I_U);
    EXPECT_TRUE(settings.P_S_Q_kVt);
    EXPECT_TRUE(settings.UseWebServer);
    EXPECT_EQ(settings.Port_WebServ, 8080);
    EXPECT_TRUE(settings.Arch_To_bd_SQL);
    EXPECT_EQ(settings.Interval_arch, 5);
    EXPECT_FALSE(settings.Fast_Frame_End);
}

TEST(SettingsFile, TextsThatDoNotHoldTheirTypeGiveDefaults) {
    testsupport::TempDir dir;
    // One unusable text per kind of key: letters for a number, an hour past 23, an empty time, and
    // words where a switch is expected. "yes" and "off" do not count as switch values.
    dir.Write("cnf.ini",
              "[Timeout_Merc230]\r\nTimeout_Merc230=abc\r\n"
              "[Profil]\r\nTimeArch=25:00:00\r\n"
              "[PQ_avg]\r\nCalc_PQ_avg=yes\r\n"
              "[Time_Sync_Time]\r\nTime_Sync_Time=\r\n"
              "[Fast_Frame_End]\r\nFast_Frame_End=off\r\n");
    Settings settings;
    // Both start away from their defaults of 10 and true, so a load that merely skipped a bad text
    // would leave 77 and false and fail below.
    settings.Timeout_Merc230 = 77;
    settings.Calc_PQ_avg = false;
    Load_Settings(settings, dir.File("cnf.ini"));
    EXPECT_EQ(settings.Timeout_Merc230, 10);
    EXPECT_EQ(settings.TimeArch, 1);
    EXPECT_TRUE(settings.Calc_PQ_avg);
    // The default 01:01:01 is 3600 + 60 + 1 = 3661 seconds; TimeArch above falls back to 00:00:01,
    // thus 1.
    EXPECT_EQ(settings.Time_Sync_Time, 3661);
    // The default is on, so even "off" ends up as true.
    EXPECT_TRUE(settings.Fast_Frame_End);
}

TEST(SettingsFile, SaveUpdatesInPlaceKeepsTheRestAndDeletesTheValueFile) {
    testsupport::TempDir dir;
    std::filesystem::copy_file(testing::FixturePath("cnf.ini"), dir.File("cnf.ini"));
    dir.Write("SEB_2.val", "0\r\n");
    const std::string before = dir.Read("cnf.ini");

    Settings settings;
    Load_Settings(settings, dir.File("cnf.ini"));
    settings.WrkTime = 99;
    settings.ProfilSeparator = ",";
    settings.Port_WebServ = 8081;
    settings.Fast_Frame_End = true;
    // Midnight is a real value: 0 must be written as 00:00:00 and not be mistaken for an unset
    // time.
    settings.TimeArch = 0;
    ASSERT_TRUE(Save_Settings(settings, dir.File("cnf.ini"), dir.File("SEB_2.val")));

    std::string expected = before;
    // Edits the first match in the expected text. ASSERT_NE returns only from the lambda, so a
    // text that is not found records a failure but the test goes on.
    const auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = expected.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at, from.size(), to);
    };
    replace("ProfilSeparator=|", "ProfilSeparator=,");
    replace("Port_WebServ=8080", "Port_WebServ=8081");
    replace("Fast_Frame_End=0", "Fast_Frame_End=1");
    replace("TimeArch=23:30:00", "TimeArch=00:00:00");
    // No line above touches this field: the 2 was loaded as true, and a save writes true as 1.
    replace("Can_Sync_Time=2", "Can_Sync_Time=1");
    EXPECT_EQ(dir.Read("cnf.ini"), expected);  // "WrkTime=7", the comment and [Оператор] stay
    EXPECT_FALSE(std::filesystem::exists(dir.File("SEB_2.val")));

    // Nothing to delete the second time.
    EXPECT_TRUE(Save_Settings(settings, dir.File("cnf.ini"), dir.File("SEB_2.val")));
}

// The web server's listening address is set by hand in the file: read at start, left alone by a save.
TEST(SettingsFile, ListeningAddressIsReadAndKeptAsWritten) {
    testsupport::TempDir dir;
    const std::string text =
        "[Address_WebServ]\r\nAddress_WebServ=192.168.1.5\r\n[Port_WebServ]\r\nPort_WebServ=8080\r\n";
    dir.Write("cnf.ini", text);
    Settings settings;
    Load_Settings(settings, dir.File("cnf.ini"));
    EXPECT_EQ(settings.Address_WebServ, "192.168.1.5");
    // Emptied in memory, so the address found in the file afterwards cannot have come from the
    // settings object.
    settings.Address_WebServ.clear();
    ASSERT_TRUE(Save_Settings(settings, dir.File("cnf.ini"), dir.File("SEB_2.val")));
    // rfind with position 0 matches only at the very start, so this asks whether the file begins
    // with the address section, byte for byte. What follows is not compared, since the save writes
    // its own keys there.
    EXPECT_EQ(dir.Read("cnf.ini").rfind(text.substr(0, text.find("[Port")), 0), 0u);
    Settings missing;
    missing.Address_WebServ = "x";
    Load_Settings(missing, dir.File("absent.ini"));
    EXPECT_EQ(missing.Address_WebServ, "");
}

TEST(SettingsFile, FailedSaveIsReportedAndStillDropsTheValueFile) {
    testsupport::TempDir dir;
    // A directory under the settings file's name makes the write fail.
    std::filesystem::create_directory(dir.File("cnf.ini"));
    dir.Write("SEB_2.val", "0\r\n");
    EXPECT_FALSE(Save_Settings(Settings{}, dir.File("cnf.ini"), dir.File("SEB_2.val")));
    // The value file goes even so: its removal does not depend on the settings having been
    // written.
    EXPECT_FALSE(std::filesystem::exists(dir.File("SEB_2.val")));
}

TEST(SettingsFile, LogSizeLimitIsReadButNeverWritten) {
    testsupport::TempDir dir;
    dir.Write("cnf.ini", "[Log_Size_Limit_MB]\r\nLog_Size_Limit_MB=3\r\n");
    Settings settings;
    Load_Settings(settings, dir.File("cnf.ini"));
    EXPECT_EQ(settings.Log_Size_Limit_MB, 3);
    // The file says 3 and memory 5, so finding 3 after the save shows that the key was left alone.
    settings.Log_Size_Limit_MB = 5;
    ASSERT_TRUE(Save_Settings(settings, dir.File("cnf.ini"), dir.File("SEB_2.val")));
    EXPECT_NE(dir.Read("cnf.ini").find("Log_Size_Limit_MB=3"), std::string::npos);

    // The object still holds 5 here; a load without a file must bring it back to the default of
    // 10.
    Load_Settings(settings, dir.File("missing.ini"));
    EXPECT_EQ(settings.Log_Size_Limit_MB, 10);
}

}  // namespace
}  // namespace trelmo
