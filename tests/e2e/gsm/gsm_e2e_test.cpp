// trelmo polls meters behind simulated GSM modems: a Mercury-228 gateway that wraps every frame in
// its packets (healthy and faulty), and a modem calling two sites in turn. The modem dialogue is read
// back from "ThreadGSM1.txt", the values from the value file written on exit.

#include <signal.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/codepage/cp1251.h"
#include "tests/e2e/polling/expected_values.h"
#include "tests/e2e/polling/polling_run.h"
#include "tests/e2e/polling/value_file_reader.h"

namespace e2e {
namespace {

constexpr char kSimTime[] = "2024-03-15T10:00:00";
// Psum, Pa and Qc (one "36"), frequency.
const std::vector<int32_t> kParams = {1, 2, 8, 15};

struct ModemEntry {
    std::string port{};
    int type = 0;  // 0 a Mercury-228 gateway, 1 another modem
    std::string number{};
    bool several_numbers = false;
    int answer_timeout = 400;
};

// "SEB_2.gsm" with one modem that hangs up after every pass.
std::string Modem_List(const ModemEntry& m) {
    std::string text;
    for (const std::string& line :
         {std::string("1"), std::string("GSM"), m.port, std::to_string(m.type), std::string("1"), m.number,
          std::string("1"), std::string("0"), std::string("0"), std::string("6"), std::string("0"),
          std::string("600"), std::string("4"), std::string("0"), std::string("71,0,1"),
          std::to_string(m.answer_timeout), std::string(m.several_numbers ? "1" : "0")})
        text += line + "\r\n";
    return text;
}

// A fixed 111 ms read time-out on a port with a modem keeps the dialogue quick.
const std::vector<std::string> kSettings = {"[Save_Obmen_v_File]", "Save_Obmen_v_File=1", "[Timeout_Merc230]",
                                            "Timeout_Merc230=111", "[P_S_Q_kVt]",         "P_S_Q_kVt=1"};

class GsmPolling : public PollingRun {
  protected:
    std::vector<std::string> Sim(const std::string& number_options) {
        return {"--gsm",    "gsm=" + File("ttyGSM0"),       "--site", "s1", "--meter", "s1:001:00000",
                "--number", "gsm:100=s1," + number_options, "--baud", "0",  "--time",  kSimTime,
                "--freeze"};
    }

    // Starts both programs with one meter on request behind number 100 and polls it once.
    std::vector<ListedMeter> Poll_Once_Through_Gateway(const std::vector<std::string>& sim) {
        EXPECT_NO_FATAL_FAILURE(Start_Metersim(sim));
        const std::string pty = File("ttyGSM0");
        dir_.Write("SEB_2.gsm", Modem_List({.port = pty, .type = 0, .number = "100"}));
        std::vector<ListedMeter> meters = {{.Name = "Remote",
                                            .Port = pty,
                                            .Adress_SEB_2 = "001",
                                            .params = kParams,
                                            .Zapret_Avto_Opros = true}};
        EXPECT_NO_FATAL_FAILURE(Start_Trelmo(meters, kSettings));
        trelmo_->Signal(SIGUSR1);
        // The second link check is the profile download's: the poll is over.
        EXPECT_TRUE(Eventually([&] { return Count(Commands(1, "001"), "R") >= 2; }))
            << Read("ThreadGSM1.txt");
        EXPECT_EQ(Stop_Trelmo(), 0);
        return meters;
    }

    std::string Err_Crc() const { return platform::Cp1251ToUtf8(Read("Err_crc1.txt")); }
};

TEST_F(GsmPolling, GatewayCarriesThePollAndValuesArriveGood) {
    const std::vector<std::string> sim = Sim("gateway");
    const std::vector<ListedMeter> meters = Poll_Once_Through_Gateway(sim);

    const std::string dialogue = Read("ThreadGSM1.txt");
    for (const char* step : {"AT+CREG?", "ATE1", "AT+CBST=71,0,1", "ATS7=60", "ATD100", "CONNECT 9600"})
        EXPECT_NE(dialogue.find(step), std::string::npos) << step;
    EXPECT_EQ(Read("Err_crc1.txt"), "") << "no packet fault";

    const auto expected = Parse_Expected(Metersim_Print(sim, "--print-expected")).at("s1:001");
    const std::optional<std::vector<StoredMeter>> stored = Parse_Value_File(Read("SEB_2.val"), meters);
    ASSERT_TRUE(stored) << Read("SEB_2.val");
    ASSERT_EQ((*stored)[0].values.size(), kParams.size());
    for (const StoredValue& v : (*stored)[0].values) {
        SCOPED_TRACE("catalogue number " + std::to_string(v.number));
        EXPECT_EQ(v.quality, 0);
        EXPECT_NEAR(v.value, *expected.entries.at(v.number).value, 1e-9 * std::max(1.0, std::fabs(v.value)));
    }
    // The meters' frames are logged unwrapped.
    EXPECT_EQ(Commands(1, "001").front(), "R");
}

TEST_F(GsmPolling, GatewayFaultsAreReportedAndLeaveValuesBadOrTakeTheSecondPacket) {
    const struct {
        const char* fault;
        const char* logged;
        int quality;
    } cases[] = {
        {"badcrc", " Ошибка контрольной суммый CRC24 в пакете N 0 . Пакет: ", 1},
        {"wrongnumber", " Пришел пакет N", 1},
        {"twopackets", " много байт пришло в пакете N ", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        metersim_.reset();
        for (const char* file : {"SEB_2.val", "Err_crc1.txt", "Thread1.txt", "ThreadGSM1.txt"})
            std::remove(File(file).c_str());
        const std::vector<ListedMeter> meters =
            Poll_Once_Through_Gateway(Sim(std::string("gateway,fault=") + c.fault));
        EXPECT_NE(Err_Crc().find(c.logged), std::string::npos) << Err_Crc();
        const std::optional<std::vector<StoredMeter>> stored = Parse_Value_File(Read("SEB_2.val"), meters);
        ASSERT_TRUE(stored) << Read("SEB_2.val");
        for (const StoredValue& v : (*stored)[0].values)
            EXPECT_EQ(v.quality, c.quality) << "catalogue number " << v.number;
    }
}

TEST_F(GsmPolling, ModemCallingSeveralNumbersPollsTwoSitesInTurn) {
    const std::string pty = File("ttyGSM0");
    ASSERT_NO_FATAL_FAILURE(
        Start_Metersim({"--gsm", "gsm=" + pty, "--site", "s1", "--site", "s2", "--meter", "s1:001:00000",
                        "--meter", "s2:002:00000", "--number", "gsm:100=s1,modem,answers=busy+connect",
                        "--number", "gsm:200=s2,modem", "--baud", "0", "--time", kSimTime, "--freeze"}));
    dir_.Write("SEB_2.gsm",
               Modem_List({.port = pty, .type = 1, .several_numbers = true, .answer_timeout = 300}));
    const std::vector<ListedMeter> meters = {
        {.Name = "Site1", .Port = pty, .Adress_SEB_2 = "001", .params = {1}, .NomerTelefona = "100"},
        {.Name = "Site2", .Port = pty, .Adress_SEB_2 = "002", .params = {1}, .NomerTelefona = "200"}};
    ASSERT_NO_FATAL_FAILURE(Start_Trelmo(meters, kSettings));

    // The first call finds number 100 busy and polls nobody there; then 200, then 100 again.
    ASSERT_TRUE(Eventually([&] { return Count(Commands(1, "001"), "=M") >= 1; })) << Read("ThreadGSM1.txt");
    EXPECT_EQ(Stop_Trelmo(), 0);
    const std::string dialogue = Read("ThreadGSM1.txt");
    const std::size_t busy = dialogue.find("BUSY");
    const std::size_t second = dialogue.find("ATD200");
    const std::size_t again = dialogue.find("ATD100", second);
    ASSERT_NE(busy, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    ASSERT_NE(again, std::string::npos);
    EXPECT_LT(busy, second);
    // Each call ends before the next number is dialled.
    EXPECT_NE(dialogue.substr(second, again - second).find("ATH"), std::string::npos);
    EXPECT_EQ(Count(Commands(1, "002"), "=M"), 1);
}

}  // namespace
}  // namespace e2e
