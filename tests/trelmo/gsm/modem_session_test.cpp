#include "trelmo/gsm/modem_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/datetime/ole_date.h"
#include "tests/support/temp_dir.h"
#include "tests/trelmo/gsm/scripted_modem.h"
#include "trelmo/gsm/gateway_packet.h"
#include "trelmo/gsm/gsm_modem_link.h"

namespace trelmo {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

const std::vector<std::string> kFullInit = {"-> AT<CR>",     "-> ATE1<CR>",           "-> AT&W<CR>",
                                            "-> ATZ<CR>",    "-> AT+CBST=71,0,1<CR>", "-> AT&D2<CR>",
                                            "-> ATS7=60<CR>"};

// One thread on "COM5" with modem 1 there; the test drives the link's steps itself.
class ModemSessionTest : public ::testing::Test {
  protected:
    ModemSessionTest() {
        list.Kol_Modems = 1;
        Modem().Name = "GSM";
        Modem().ComPort = "COM5";
        Modem().NomerTelefona = "89001";
        Modem().TypeGSMmodem = kOtherGSMmodem;
    }

    TGSMmodem& Modem() { return list.Modems[1]; }
    void Bind() {
        ASSERT_EQ(link.Find_Modem("COM5", 3), 1);
        link.Begin_Session(1);
    }
    // Ends the call, out of the transcript.
    void Hang_Up() {
        ASSERT_TRUE(session.Hang_Up(call, 1));
        Sent();
    }
    // What went to the line since the last call.
    std::vector<std::string> Sent() {
        std::vector<std::string> sent;
        for (std::size_t i = seen_; i < line->transcript.lines.size(); ++i)
            sent.push_back(line->transcript.lines[i]);
        seen_ = line->transcript.lines.size();
        return sent;
    }
    static std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    testsupport::TempDir dir;
    FakeClock clock{*platform::EncodeDateTime({2024, 3, 5, 10, 1, 30, 0})};
    std::atomic<bool> polling_on{true};
    ModemList list;
    GsmModemLink link{list, clock, true, dir.path(), polling_on};
    GsmLogs logs{false, dir.path(), clock, polling_on};
    GatewayFilter filter{list, clock, logs};
    ModemSession session{list, logs, filter};
    ScriptedModem modem_line{clock};
    ScriptedModem* line = &modem_line;
    // Thread 3 in automatic mode.
    std::string Tek_Nomer_telefona;
    std::string Tek_Stroka_inicializ;
    bool All_DEVs_opros_po_zaprosu = false;
    std::atomic<bool> Must_opros_thread{false};
    ModemCall call{modem_line,
                   clock,
                   3,
                   [this] { return polling_on.load(); },
                   Tek_Nomer_telefona,
                   Tek_Stroka_inicializ,
                   All_DEVs_opros_po_zaprosu,
                   Must_opros_thread};

  private:
    std::size_t seen_ = 0;
};

TEST_F(ModemSessionTest, ThreadBindsTheLastModemOfItsPort) {
    list.Kol_Modems = 3;
    list.Modems[2].ComPort = "COM6";
    list.Modems[3].ComPort = "COM5";
    list.Modems[3].Timeout_Wait_otvet_from_GSMmodem = 2500;
    EXPECT_EQ(link.Find_Modem("COM5", 7), 3);
    EXPECT_EQ(list.Modems[3].Nomer_Thread, 7);
    EXPECT_EQ(list.Modems[1].Nomer_Thread, 0);
    EXPECT_EQ(link.Bound_Timeouts()->Timeout_Wait_otvet_from_GSMmodem, 2500);
    EXPECT_EQ(link.Find_Modem("COM9", 7), 0);
    EXPECT_FALSE(link.Bound_Timeouts());
    // Without a modem the link is a plain line.
    EXPECT_EQ(link.Filter_Outgoing("#001"), "#001");
    EXPECT_FALSE(link.Dial(call));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ModemSessionTest, FirstDialInitialisesTheModemLaterOnesOnlyDial) {
    Modem().Stroka_inicializacii.clear();
    Bind();
    line->dial["89001"] = {DialOutcome::Connect};
    EXPECT_TRUE(link.Dial(call));
    EXPECT_EQ(Modem().Stroka_inicializacii, "7,0,1");
    auto expected = kFullInit;
    expected[4] = "-> AT+CBST=7,0,1<CR>";
    expected.push_back("-> ATD89001<CR>");
    EXPECT_EQ(Sent(), expected);
    EXPECT_TRUE(Modem().Connected);
    EXPECT_EQ(Modem().Errors, "Соединение прошло удачно! \r\nCONNECT 9600\r\n");
    EXPECT_EQ(Modem().Last_Uspesh_Zapros, "ATD89001\r");

    Hang_Up();
    EXPECT_TRUE(link.Dial(call));
    EXPECT_THAT(Sent(), ElementsAre("-> AT<CR>", "-> ATD89001<CR>"));

    // A modem calling several numbers sends a changed init string alone.
    Modem().Zvonit_na_neskolko_GSMmodemov = true;
    Tek_Nomer_telefona = "89001";
    Tek_Stroka_inicializ = "71,0,1";
    Hang_Up();
    EXPECT_TRUE(link.Dial(call));
    EXPECT_THAT(Sent(), ElementsAre("-> AT<CR>", "-> AT+CBST=71,0,1<CR>", "-> ATD89001<CR>"));

    // A thread binding the modem anew starts over.
    Hang_Up();
    Bind();
    EXPECT_TRUE(link.Dial(call));
    EXPECT_EQ(Sent(), Concat(kFullInit, {"-> ATD89001<CR>"}));
}

TEST_F(ModemSessionTest, InitialisationErrorsAreReportedButTheDialGoesOn) {
    Bind();
    line->failing = {"AT&W\r"};
    line->dial["89001"] = {DialOutcome::NoCarrier};
    EXPECT_FALSE(link.Dial(call));
    EXPECT_EQ(Modem().Errors, "NO CARRIER неудачная попытка соединения. попробую дозвониться ещё раз");
    EXPECT_EQ(Modem().Otvet, "\r\nNO CARRIER\r\n");
    EXPECT_TRUE(Modem().Param_Ustanovl);
}

TEST_F(ModemSessionTest, BusyThenConnectRepeatsAfterBreakingTheCall) {
    Modem().count_povtor_nabor = 2;
    Modem().Interval_megdu_popitkami = 10;
    Bind();
    line->dial["89001"] = {DialOutcome::Busy, DialOutcome::Connect};
    EXPECT_TRUE(link.Dial(call));
    EXPECT_EQ(Sent(), Concat(kFullInit, {"-> ATD89001<CR>", "-> +++", "-> ATH<CR>", "-> ATD89001<CR>"}));
    EXPECT_TRUE(Modem().Connected);
    EXPECT_GE(clock.elapsed(), seconds(10) + milliseconds(2700));
}

TEST_F(ModemSessionTest, AlwaysBusyGatewayMakesEveryAttemptAndSetsUpTheGatewayAtTheEnd) {
    Modem().TypeGSMmodem = kGatewayMerc228;
    Modem().count_povtor_nabor = 2;
    Modem().Interval_megdu_popitkami = 10;
    Bind();
    line->dial["89001"] = {DialOutcome::Busy};
    EXPECT_FALSE(link.Dial(call));
    const std::string setup = Show_Frame(Gateway_Packet(1, 0, Gateway_Setup_Data(Modem())));
    EXPECT_EQ(Sent(), Concat(kFullInit, {"-> ATD89001<CR>", "-> +++", "-> ATH<CR>", "-> ATD89001<CR>",
                                         "-> +++", "-> ATH<CR>", "-> ATD89001<CR>", "-> " + setup}));
    EXPECT_EQ(Modem().Errors, "BUSY занятость GSM-шлюза (то есть, на него уже кто-то звонит)");
    EXPECT_FALSE(Modem().Connected);
    EXPECT_GE(clock.elapsed(), seconds(30));
}

TEST_F(ModemSessionTest, NeverAnsweringModemDialsWithoutWaitingForAnAnswer) {
    Modem().count_povtor_nabor = 1;
    Modem().Interval_megdu_popitkami = 5;
    Bind();
    line->answers_commands = false;
    EXPECT_FALSE(link.Dial(call));
    const std::vector<std::string> sent = Sent();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "-> ATD89001<CR>"), 2);
    EXPECT_EQ(Modem().Errors, "GSM-модем не ответил на команду набора номера");
    EXPECT_FALSE(Modem().Param_Ustanovl);
    // Seven unanswered commands, the reads before the repeat and two pauses; no 40-second wait.
    EXPECT_LT(clock.elapsed(), seconds(30));
}

TEST_F(ModemSessionTest, SilentDialGivesUpAfterFortySeconds) {
    Bind();
    line->dial["89001"] = {DialOutcome::Silence};
    const milliseconds before = clock.elapsed();
    const double start = clock.NowLocal();
    EXPECT_FALSE(link.Dial(call));
    EXPECT_GT((Modem().Time_Start_Nabor - start) * 86400, 0);
    EXPECT_GE(clock.elapsed() - before, seconds(40));
    EXPECT_LT(clock.elapsed() - before, seconds(55));
    EXPECT_EQ(Modem().Errors, "GSM-модем не ответил на команду набора номера");
}

TEST_F(ModemSessionTest, SwitchingPollingOffMidDialStopsAtOnce) {
    Modem().TypeGSMmodem = kGatewayMerc228;
    Modem().count_povtor_nabor = 5;
    Bind();
    line->dial["89001"] = {DialOutcome::Silence};
    clock.on_sleep = [&](milliseconds elapsed) {
        if (elapsed >= seconds(20))
            polling_on = false;
    };
    EXPECT_FALSE(link.Dial(call));
    EXPECT_LT(clock.elapsed(), seconds(22));
    const std::vector<std::string> sent = Sent();
    EXPECT_EQ(sent.back(), "-> ATD89001<CR>") << "no repeat, no set-up packet";
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "-> ATD89001<CR>"), 1);
}

TEST_F(ModemSessionTest, HangUpConfirmedByTheModem) {
    Bind();
    line->dial["89001"] = {DialOutcome::Connect};
    ASSERT_TRUE(link.Dial(call));
    Sent();
    EXPECT_TRUE(session.Hang_Up(call, 1));
    EXPECT_THAT(Sent(), ElementsAre("-> +++", "-> ATH<CR>"));
    EXPECT_FALSE(Modem().Connected);
    EXPECT_EQ(Modem().Errors, "Успешное завершение сеанса связи");
    EXPECT_EQ(Modem().Last_Uspesh_Zapros, "ATH\r");
    EXPECT_FALSE(session.Hang_Up(call, 1)) << "no call up";
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ModemSessionTest, HangUpOfASilentModemWaitsTwoMinutes) {
    Bind();
    line->dial["89001"] = {DialOutcome::Connect};
    ASSERT_TRUE(link.Dial(call));
    line->answers_commands = false;
    const milliseconds before = clock.elapsed();
    EXPECT_FALSE(session.Hang_Up(call, 1));
    EXPECT_GE(clock.elapsed() - before, seconds(120));
    EXPECT_LT(clock.elapsed() - before, seconds(130));
    EXPECT_FALSE(Modem().Connected);
}

TEST_F(ModemSessionTest, FinishPassHangsUpAfterTwoSilentMinutesAndWaitsTheInterval) {
    Bind();
    line->dial["89001"] = {DialOutcome::Connect};
    ASSERT_TRUE(link.Dial(call));
    Sent();
    // An answer 30 s ago keeps the call.
    Modem().Last_Time_otvet_OK = clock.NowLocal() - 30.0 / 86400;
    EXPECT_FALSE(link.Finish_Pass(call));
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(Modem().Connected);
    // 90 minutes ago (the minutes within the hour would say 0): hung up.
    Modem().Last_Time_otvet_OK = clock.NowLocal() - 90.0 / 1440;
    EXPECT_TRUE(link.Finish_Pass(call));
    EXPECT_FALSE(Modem().Connected);

    // Hang up after every pass, then wait two minutes between collections...
    ASSERT_TRUE(link.Dial(call));
    Modem().Last_Time_otvet_OK = clock.NowLocal();
    Modem().Disconnect_after_opros = true;
    Modem().Interval_megdu_sborom_dannih = 2;
    milliseconds before = clock.elapsed();
    EXPECT_TRUE(link.Finish_Pass(call));
    EXPECT_GE(clock.elapsed() - before, seconds(120));
    // ...unless an on-request poll is asked for meanwhile.
    ASSERT_TRUE(link.Dial(call));
    All_DEVs_opros_po_zaprosu = true;
    Must_opros_thread = true;
    before = clock.elapsed();
    EXPECT_TRUE(link.Finish_Pass(call));
    EXPECT_LT(clock.elapsed() - before, seconds(10));
    // On request with nothing asked: nothing at all.
    Must_opros_thread = false;
    EXPECT_FALSE(link.Dial(call));
    EXPECT_FALSE(link.Finish_Pass(call));
}

TEST_F(ModemSessionTest, RegistrationCheckOnStartAndEveryThirdMinute) {
    Bind();
    line->registration = "5";
    link.Check_Registration(call);
    EXPECT_THAT(Sent(), ElementsAre("-> AT<CR>", "-> AT+CREG?<CR>"));
    EXPECT_EQ(Modem().Errors, "GSM-модем зарегистрирован, роуминг");
    EXPECT_EQ(Modem().Last_Uspesh_Zapros, "AT+CREG?\r");

    Modem().First_Zapusk = false;
    link.Check_Registration(call);  // 10:01:32: not due
    EXPECT_TRUE(Sent().empty());
    clock.Sleep(seconds(90));  // 10:03:02
    line->registration = "0";
    link.Check_Registration(call);
    EXPECT_EQ(Modem().Errors, "GSM-модем не зарегистрирован и не пытается искать сигнал базовой станции");

    line->answers_commands = false;
    link.Check_Registration(call);
    EXPECT_EQ(Modem().Errors, "GSM-модем не ответил на комнду AT+CREG?");
}

TEST_F(ModemSessionTest, ModemLogHasEveryCommandAndAnswer) {
    Bind();
    link.Check_Registration(call);
    EXPECT_EQ(dir.Read("ThreadGSM3.txt"),
              "10:01:30 -> AT\r\r\n10:01:30 <- AT\r\r\nOK\r\n\r\n"
              "10:01:30 -> AT+CREG?\r\r\n"
              "10:01:30 <- AT+CREG?\r\r\n+CREG: 0,1\r\n\r\nOK\r\n\r\n");
    // Polling off: nothing written, read or logged.
    polling_on = false;
    Modem().First_Zapusk = true;
    link.Check_Registration(call);
    EXPECT_TRUE(Sent().size() == 2);
}

}  // namespace
}  // namespace trelmo
