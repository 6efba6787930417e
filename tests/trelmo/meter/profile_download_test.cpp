/*
 * Runs Check_Profil against a scripted meter and checks what it sends, which records it keeps and
 * what it leaves on disk. Download hands FakeChannel the fixture's Answer, which plays the meter
 * and counts the requests. A test changes answers, stop_after_sends or the meter record first,
 * calls Download, then compares counters, records and the files under dir. The hex helpers have a
 * test of their own.
 */
#include "trelmo/meter/profile_download.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/datetime/ole_date.h"
#include "platform/textfile/text_file.h"
#include "tests/support/temp_dir.h"
#include "tests/trelmo/meter/fake_channel.h"
#include "tests/trelmo/meter/fake_clock.h"
#include "tests/trelmo/meter/recording_log.h"

namespace trelmo {
namespace {

using ::testing::Contains;

TEST(HexDigitsTest, UpperCaseDigitsOnly) {
    // Lower-case letters, letters past F and a space give 0 like a real '0', so the value alone
    // does not show that a character was no digit.
    const struct {
        char c;
        int value;
    } digits[] = {{'0', 0}, {'9', 9}, {'A', 10}, {'F', 15}, {'a', 0}, {'G', 0}, {' ', 0}};
    for (const auto& d : digits)
        EXPECT_EQ(Kod_Hex(d.c), d.value) << d.c;
    EXPECT_EQ(Hex4_To_Int("00FF"), 255);
    EXPECT_EQ(Hex4_To_Int("1000"), 4096);
    EXPECT_EQ(Hex6_To_Int("0A0B0C"), 0x0A0B0C);
    EXPECT_EQ(Hex6_To_Int("FFFFFF"), 16777215);
}

class GetProfilTest : public ::testing::Test {
  protected:
    GetProfilTest() {
        meter.Name = "M1";
        meter.Adress_SEB_2 = "001";
        meter.Password = "12345";
        meter.MustGetProfil1 = true;
        meter.Ki = 200;
        meter.Ku = 10;
        meter.E_z[1].Flag = 1;
    }

    // The meter answers the link check and every record with energy FFFFFF and power 000A, except:
    // record 1 has a bad sum the first time, record 2 always, and record 3 answers "N" alone.
    std::string Answer(const std::string& request) {
        ++sent;
        // One lead character, the address 001 and the password 12345 put the command at position
        // 9; 3 closing characters follow it, so its length is the frame's less 12. Another address
        // or password length in the fixture would shift this.
        const std::string command = request.substr(9, request.size() - 12);
        if (!answers)
            return {};
        if (command == "R")
            return Close_Frame("~001R");
        const int r = std::stoi(command.substr(1));
        const int asked = ++asked_for[r];
        if (r == 3)
            return Close_Frame("~001N");
        std::string answer = Close_Frame("~001??FFFFFF000A");
        // Turning '0' into '1' and anything else into '0' changes the character in every case, so
        // the sum cannot match by luck.
        if (r == 2 || (r == 1 && asked == 1))
            answer[answer.size() - 2] = answer[answer.size() - 2] == '0' ? '1' : '0';
        return answer;
    }

    void Download() {
        FakeChannel channel(transcript, [this](const std::string& request) { return Answer(request); });
        channel.on_send = [&](const std::string&) {
            if (stop_after_sends > 0 && sent >= stop_after_sends)
                stop = true;
        };
        Check_Profil(meter, records,
                     ProfileJob{channel, log, clock, [this] { return stop; },
                                ProfileFiles{dir.path().string(), ";"}, true});
        // The channel dies with this call, so the value is copied out for the tests.
        Timeout_Profil = channel.Timeout_Profil;
    }

    testsupport::TempDir dir;
    Transcript transcript;
    FakeClock clock{*platform::EncodeDateTime({2024, 3, 15, 10, 0, 0, 0})};
    RecordingLog log;
    TSET4TM meter;
    ProfileRecords records;
    bool answers = true;
    bool stop = false;
    int stop_after_sends = 0;
    int sent = 0;
    int Timeout_Profil = 0;
    std::map<int, int> asked_for;
};

TEST_F(GetProfilTest, DownloadsEveryRecordAndSavesTheGoodOnes) {
    Download();
    EXPECT_EQ(Timeout_Profil, 10);
    EXPECT_FALSE(meter.MustGetProfil1);
    EXPECT_EQ(meter.E_z[1].Flag, 0);
    // The link check, every record once, records 1 and 2 once more.
    EXPECT_EQ(sent, 1 + kProfileRecords + 2);
    EXPECT_TRUE(records.Profil_Good[1]);
    EXPECT_FALSE(records.Profil_Good[2]);
    // The "N" of record 3 comes with a right sum, so it is not asked for again, yet the record
    // stays bad.
    EXPECT_FALSE(records.Profil_Good[3]);
    // FFFFFF is 16777215, times Ki * Ku = 200 * 10; the product 33554430000 needs 64 bits.
    EXPECT_EQ(records.Profil_E[4], 16777215LL * 2000);
    EXPECT_EQ(records.Profil_P[4], 10 * 2000);

    const auto march = platform::ReadTextLines(dir.File("profils/2024/03/M1_pr1.txt"));
    ASSERT_TRUE(march);
    // Record 1 went through on its second try. Energy 33554430000 / 10000 prints as 3355443 and
    // power 20000 / 100 as 200.
    EXPECT_EQ((*march)[1], "01.03.24 00:00;3355443;200;-;-;");
    EXPECT_EQ((*march)[2], "01.03.24 01:30;3355443;200;-;-;");  // 00:30 and 01:00 failed
    const auto dump = platform::ReadTextLines(dir.File("profil_1_M1.txt"));
    ASSERT_TRUE(dump);
    EXPECT_THAT(*dump, Contains("4 Profil_E_str= FFFFFF Profil_P_str= 000A E 33554430000 P 20000"));
    EXPECT_EQ(dump->size(), kProfileRecords - 2u);
}

TEST_F(GetProfilTest, SilentMeterGetsNoDownloadButItsRequestIsCleared) {
    answers = false;
    Download();
    // The link check alone; no record is asked for until it is answered.
    EXPECT_EQ(sent, 1);
    EXPECT_FALSE(meter.MustGetProfil1);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "profils"));
}

TEST_F(GetProfilTest, StopRequestEndsTheDownloadWithoutSaving) {
    stop_after_sends = 100;
    Download();
    EXPECT_EQ(sent, 100);
    // A stopped download gives up its request too, so the next poll does not start it again.
    EXPECT_FALSE(meter.MustGetProfil1);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "profils"));
    EXPECT_FALSE(std::filesystem::exists(dir.File("M1prN_1.txt")));
}

TEST_F(GetProfilTest, NothingIsSentWithoutARequest) {
    meter.MustGetProfil1 = false;
    Download();
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(Timeout_Profil, 10);
}

}  // namespace
}  // namespace trelmo
