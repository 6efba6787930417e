/*
 * Runs the AT dialogue around a polling pass: registration check, initialisation, dialling with
 * repeats, gateway set-up and hang-up. The steps pass their state on through the modem record:
 * Is_otvet decides whether Attempt waits for a connection, Param_Ustanovl shortens later
 * initialisations, and Connected tells Hang_Up that there is a call to end. The port is used
 * outside the list's lock, so a slow modem does not block the window. Reads, writes and waits test
 * first whether polling is on, so after a stop the remaining steps fall through quickly.
 */
#include "trelmo/gsm/modem_session.h"

#include <utility>

#include "trelmo/gsm/registration_check.h"
#include "trelmo/meter/frame.h"

namespace trelmo {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr std::size_t kModemReadLimit = 4096;
constexpr milliseconds kWaitStep{100};  // how often a wait looks whether polling is still on
constexpr int kDialAnswerReads = 870;
constexpr double kDialAnswerSeconds = 40;
constexpr double kSilentLineSeconds = 120;  // a line silent this long is hung up after the pass
constexpr milliseconds kHungModemWait{60000};
constexpr int kSetupAnswerRereads = 7;
constexpr char kCR[] = "\r";
constexpr char kDefaultInit[] = "7,0,1";
constexpr std::string_view kCbst = "AT+CBST=";

constexpr double kSecondsPerDay = 86400;

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// OLE dates count days, so a difference of 0.001 is 86.4 seconds.
double Seconds_Since(double since, double now) {
    return (now - since) * kSecondsPerDay;
}

}  // namespace

ModemSession::ModemSession(ModemList& list, GsmLogs& logs, GatewayFilter& filter)
    : list_(list), logs_(logs), filter_(filter) {}

bool ModemSession::On(TOpros_device& thread) {
    return thread.Polling_On() && !thread.Terminated();
}

// Sleeps in slices so that a stop is noticed soon: 250 ms is slept as 100, 100 and 50. False means
// that polling has ended; a duration of zero just reports whether it is on.
bool ModemSession::Wait(TOpros_device& thread, milliseconds duration) {
    while (duration > milliseconds::zero()) {
        if (!On(thread))
            return false;
        const milliseconds step = std::min(duration, kWaitStep);
        thread.Thread_Clock().Sleep(step);
        duration -= step;
    }
    return On(thread);
}

bool ModemSession::Poll_Requested_On_Request(const TOpros_device& thread) {
    return thread.All_DEVs_opros_po_zaprosu && thread.Must_opros_thread;
}

void ModemSession::Set_Errors(int32_t nomer_gsm_modem, std::string text) {
    Modem(nomer_gsm_modem, [&](TGSMmodem& m) { m.Errors = std::move(text); });
}

// Once polling is off the text is dropped without notice, so callers that must know test On or the
// result of a wait.
void ModemSession::Modem_Write(TOpros_device& thread, const std::string& text) {
    if (!On(thread))
        return;
    thread.Port_Channel().Write_Raw(text);
    logs_.Modem_Line(thread.Number_of_Thread, " -> " + Frame_Text(text));
}

// An empty result means either a silent modem or that polling has ended.
std::string ModemSession::Modem_Read(TOpros_device& thread) {
    if (!On(thread))
        return {};
    std::string text = thread.Port_Channel().Read_Raw(kModemReadLimit);
    logs_.Modem_Line(thread.Number_of_Thread, " <- " + Frame_Text(text));
    return text;
}

// Makes a single read, so OK has to arrive within it. After a stop the answer is empty and ok is
// false.
ModemSession::Reply ModemSession::Command(TOpros_device& thread, const std::string& text) {
    Modem_Write(thread, text);
    std::string answer = Modem_Read(thread);
    const bool ok = Contains(answer, "OK");
    return {std::move(answer), ok};
}

void ModemSession::Check_Registration(TOpros_device& thread, int32_t nomer_gsm_modem) {
    if (nomer_gsm_modem == 0)
        return;
    // First_Zapusk stays set until Dial clears it, so a check repeated before the first dial is
    // due again. Otherwise the clock decides.
    const bool due = Modem(nomer_gsm_modem, [](const TGSMmodem& m) { return m.First_Zapusk; }) ||
                     Registration_Due(thread.Thread_Clock().NowLocal());
    if (!due)
        return;
    const std::string at = std::string("AT") + kCR;
    if (Command(thread, at).ok)
        Modem(nomer_gsm_modem, [&](TGSMmodem& m) {
            m.Last_Uspesh_Zapros = at;
            m.Is_otvet = true;
        });
    const std::string creg = std::string("AT+CREG?") + kCR;
    const Reply reply = Command(thread, creg);
    Modem(nomer_gsm_modem, [&](TGSMmodem& m) {
        // Without CREG in the answer, only Errors changes; Otvet and the last accepted command
        // keep their earlier values.
        if (!Contains(reply.answer, "CREG")) {
            m.Errors = "GSM-модем не ответил на комнду AT+CREG?";
            return;
        }
        m.Last_Uspesh_Zapros = creg;
        m.Otvet = reply.answer;
        m.Is_otvet = true;
        if (std::optional<std::string> state = Registration_Text(reply.answer))
            m.Errors = std::move(*state);
    });
}

void ModemSession::Initialise(TOpros_device& thread, int32_t nomer_gsm_modem) {
    const std::string at = std::string("AT") + kCR;
    // One accepted command is enough to mark the modem as answering, be it this one or one from
    // the list below.
    if (Command(thread, at).ok)
        Modem(nomer_gsm_modem, [&](TGSMmodem& m) {
            m.Last_Uspesh_Zapros = at;
            m.Is_otvet = true;
        });
    for (const std::string_view c : AT_Init_Commands) {
        if (!On(thread))
            return;
        // Only the "AT+CBST=" text is remembered: once the modem is set up, a later dial sends that
        // command alone, and only when its text has changed.
        std::string text = std::string(c) + kCR;
        const bool skip = Modem(nomer_gsm_modem, [&](TGSMmodem& m) {
            if (c == kCbst) {
                // The default is stored in the record itself, so the next Save_Modems writes it to
                // the file as well.
                if (m.Stroka_inicializacii.empty())
                    m.Stroka_inicializacii = kDefaultInit;
                // The thread's own text is used only when the modem calls several numbers and that
                // text is not empty; otherwise the modem's setting applies.
                const bool own = m.Zvonit_na_neskolko_GSMmodemov && !thread.Tek_Stroka_inicializ.empty();
                text =
                    std::string(kCbst) + (own ? thread.Tek_Stroka_inicializ : m.Stroka_inicializacii) + kCR;
                m.tek_Stroka_inicializacii = text;
            }
            // Before AT+CBST= is reached, both texts are still those of the previous dial and
            // therefore equal, so the earlier commands are skipped. If "71,0,1" has become
            // "7,0,1", they differ at that command and it is sent.
            return m.Param_Ustanovl && m.tek_Stroka_inicializacii == m.Last_Stroka_inicializacii;
        });
        if (skip)
            continue;
        const Reply reply = Command(thread, text);
        Modem(nomer_gsm_modem, [&](TGSMmodem& m) {
            if (reply.ok) {
                m.Last_Uspesh_Zapros = text;
                m.Otvet = reply.answer;
                m.Is_otvet = true;
            } else {
                m.Errors = "GSM-модем не ответил ОК на команду " + std::string(c);
            }
            // Done after each command sent, whatever the answer. It makes the two texts equal
            // again, so that the commands after a changed AT+CBST= are skipped.
            m.Last_Stroka_inicializacii = m.tek_Stroka_inicializacii;
        });
    }
}

bool ModemSession::Dial(TOpros_device& thread, int32_t nomer_gsm_modem) {
    // A thread polled purely on request does not place a call until a request is pending.
    if (thread.All_DEVs_opros_po_zaprosu && !thread.Must_opros_thread)
        return false;
    if (nomer_gsm_modem == 0)
        return false;
    // Must precede Initialise: Is_otvet has to tell whether the modem answers in this dial, not in
    // an earlier one.
    Modem(nomer_gsm_modem, [](TGSMmodem& m) {
        m.First_Zapusk = false;
        m.Connected = false;
        m.Is_otvet = false;
    });
    Initialise(thread, nomer_gsm_modem);
    if (!On(thread))
        return false;
    const int32_t repeats = Modem(nomer_gsm_modem, [](TGSMmodem& m) {
        // A modem that accepted no command stays marked as not set up and gets the whole list
        // again at the next dial.
        if (m.Is_otvet)
            m.Param_Ustanovl = true;
        return m.count_povtor_nabor;
    });

    bool connected = false;
    // count_povtor_nabor counts the repeats: 2 gives attempts 0, 1 and 2, and a negative value
    // gives none.
    for (int a = 0; repeats >= 0 && a <= repeats && !connected; ++a) {
        bool stopped = false;
        connected = Attempt(thread, nomer_gsm_modem, a, stopped);
        // After a stop the gateway set-up is skipped, but a call that came up is still reported as
        // connected.
        if (stopped)
            return connected;
    }
    if (Modem(nomer_gsm_modem, [](const TGSMmodem& m) { return m.TypeGSMmodem == kGatewayMerc228; }))
        Set_Up_Gateway(thread, nomer_gsm_modem);
    return connected;
}

// The result tells whether the call is up; stopped tells separately that polling ended and no
// further attempt may follow. Both can be true at once.
bool ModemSession::Attempt(TOpros_device& thread, int32_t nomer_gsm_modem, int attempt, bool& stopped) {
    // Every repeat first ends the previous call attempt; the first attempt has nothing to break
    // off.
    if (attempt > 0 && !Break_Call(thread, nomer_gsm_modem, attempt)) {
        stopped = true;
        return false;
    }
    std::string number;
    bool Is_otvet = false;
    int32_t pause_seconds = 0;
    Modem(nomer_gsm_modem, [&](TGSMmodem& m) {
        m.Errors = "Сейчас буду набирать номер";
        number = m.Zvonit_na_neskolko_GSMmodemov ? thread.Tek_Nomer_telefona : m.NomerTelefona;
        Is_otvet = m.Is_otvet;
        pause_seconds = m.Interval_megdu_popitkami;
    });
    const std::string dial = "ATD" + number + kCR;
    Modem_Write(thread, dial);
    // Taken after the command is written; the 40-second limit in Collect_Dial_Answer counts from
    // here.
    const double Time_Start_Nabor = thread.Thread_Clock().NowLocal();
    Modem(nomer_gsm_modem, [&](TGSMmodem& m) { m.Time_Start_Nabor = Time_Start_Nabor; });

    std::string answer;
    // Only a modem that has answered is waited for. Otherwise the answer stays empty and the
    // attempt ends as unanswered.
    if (Is_otvet)
        answer = Collect_Dial_Answer(thread, Time_Start_Nabor, stopped);
    else
        Set_Errors(nomer_gsm_modem, "Не буду набирать номер, т.к. модем не отвечает на команды");
    if (stopped)
        return false;

    // The speed is part of the test: "CONNECT 19200" would not count. Collect_Dial_Answer stops on
    // the same text, so the two must be changed together.
    const bool connected = Contains(answer, "CONNECT 9600");
    Modem(nomer_gsm_modem, [&](TGSMmodem& m) {
        m.Otvet = answer;
        if (answer.empty()) {
            m.Errors = "GSM-модем не ответил на команду набора номера";
            return;
        }
        m.Last_Uspesh_Zapros = dial;
        // These tests are independent and a later match overwrites the message of an earlier one,
        // so a connection takes precedence over BUSY.
        if (Contains(answer, "BUSY"))
            m.Errors = "BUSY занятость GSM-шлюза (то есть, на него уже кто-то звонит)";
        if (Contains(answer, "NO CARRIER"))
            m.Errors = "NO CARRIER неудачная попытка соединения. попробую дозвониться ещё раз";
        if (connected) {
            m.Errors = "Соединение прошло удачно! " + answer;
            m.Connected = true;
        }
    });
    if (connected) {
        // The far end settles before the first frame.
        for (int i = 0; i < 3; ++i)
            if (!Wait(thread, milliseconds(500))) {
                // The call is already up and recorded as Connected, so the result stays true
                // although polling has ended.
                stopped = true;
                return true;
            }
        return true;
    }
    // The pause follows every failed attempt, the last one included. An interval of 0 only tests
    // whether polling is still on.
    if (!Wait(thread, seconds(pause_seconds)))
        stopped = true;
    return false;
}

bool ModemSession::Break_Call(TOpros_device& thread, int32_t nomer_gsm_modem, int attempt) {
    Set_Errors(nomer_gsm_modem, "Сейчас разъединюсь и ещё попробую позвонить");
    if (!Wait(thread, milliseconds(1000)))
        return false;
    // Takes whatever the modem has sent so far off the line, so that it is not mistaken for an
    // answer to the commands below.
    Modem_Read(thread);
    if (!Wait(thread, milliseconds(1000)))
        return false;
    // The escape sequence is recognised by the silence around it, hence the waits on both sides
    // and no carriage return.
    Command(thread, "+++");
    if (!Wait(thread, milliseconds(500)))
        return false;
    const bool answered = !Command(thread, std::string("ATH") + kCR).answer.empty();
    // Renews the mark for the coming attempt: if the modem is silent on ATH, Attempt will not wait
    // for a connection.
    Modem(nomer_gsm_modem, [&](TGSMmodem& m) { m.Is_otvet = answered; });
    if (!Wait(thread, milliseconds(200)))
        return false;
    Set_Errors(nomer_gsm_modem, "Разъединился. Шаг набора =" + std::to_string(attempt));
    return true;
}

std::string ModemSession::Collect_Dial_Answer(TOpros_device& thread, double Time_Start_Nabor, bool& stopped) {
    std::string answer;
    for (int i = 0; i < kDialAnswerReads; ++i) {
        if (!On(thread)) {
            stopped = true;
            return answer;
        }
        // The pieces are joined because a result may be split between reads: "NO CAR" and "RIER"
        // match only together. The loop ends at a known result, after 40 seconds or after 870
        // reads, whichever comes first.
        answer += Modem_Read(thread);
        if (Contains(answer, "BUSY") || Contains(answer, "NO CARRIER") || Contains(answer, "CONNECT 9600") ||
            Seconds_Since(Time_Start_Nabor, thread.Thread_Clock().NowLocal()) > kDialAnswerSeconds)
            break;
    }
    return answer;
}

void ModemSession::Set_Up_Gateway(TOpros_device& thread, int32_t nomer_gsm_modem) {
    for (const int ms : {300, 300, 200, 200})
        if (!Wait(thread, milliseconds(ms)))
            return;
    // Wrapping the set-up advances the packet counter, so the first meter frame carries the number
    // after it.
    Modem_Write(thread, filter_.Gateway_Setup_Packet(nomer_gsm_modem));
    std::string answer = Modem_Read(thread);
    // Up to eight reads in all. The answer is not evaluated; reading it keeps it from being taken
    // for the answer to the first meter frame.
    for (int i = 0; i < kSetupAnswerRereads && answer.empty() && On(thread); ++i)
        answer = Modem_Read(thread);
}

bool ModemSession::Hang_Up(TOpros_device& thread, int32_t nomer_gsm_modem) {
    // Without a recorded call there is nothing to end. After a stop nothing is sent either, and
    // Connected keeps its value until the next Dial.
    if (!On(thread) || nomer_gsm_modem == 0 ||
        !Modem(nomer_gsm_modem, [](const TGSMmodem& m) { return m.Connected; }))
        return false;
    // Whatever is still on the line.
    std::string drained[4];
    for (std::string& read : drained)
        read = Modem_Read(thread);
    Modem(nomer_gsm_modem, [&](TGSMmodem& m) {
        if (Contains(drained[2], "OK"))
            m.Last_Uspesh_Zapros = std::string("AT") + kCR;
        if (Contains(drained[3], "OK"))
            m.Last_Uspesh_Zapros = std::string("ATE1") + kCR;
        else
            m.Errors.clear();
    });

    Wait(thread, milliseconds(300));
    // This answer is kept to tell a modem that is silent throughout from one that merely did not
    // confirm ATH.
    const std::string first = Command(thread, "+++").answer;
    Wait(thread, milliseconds(300));
    Wait(thread, milliseconds(200));
    Modem_Write(thread, std::string("ATH") + kCR);
    Wait(thread, milliseconds(300));
    const std::string second = Modem_Read(thread);

    if (Contains(second, "OK")) {
        Modem(nomer_gsm_modem, [](TGSMmodem& m) {
            m.Last_Uspesh_Zapros = std::string("ATH") + kCR;
            m.Errors = "Успешное завершение сеанса связи";
            m.Connected = false;
        });
        return true;
    }
    // A modem that answers nothing may be hanging; give it time to come back.
    if (first.empty() && second.empty() && Wait(thread, kHungModemWait))
        Wait(thread, kHungModemWait);
    Modem(nomer_gsm_modem, [&](TGSMmodem& m) {
        m.Otvet = second;
        // The call counts as ended even without an OK, so the next pass does not hang up again;
        // only the false result shows that it was not confirmed.
        m.Connected = false;
    });
    return false;
}

// Returns true only when the modem confirmed the hang-up, not merely because the pass is over.
bool ModemSession::Finish_Pass(TOpros_device& thread, int32_t nomer_gsm_modem) {
    if (thread.All_DEVs_opros_po_zaprosu && !thread.Must_opros_thread)
        return false;
    if (nomer_gsm_modem == 0)
        return false;
    const double now = thread.Thread_Clock().NowLocal();
    bool hang_up = false;
    int32_t minutes = 0;
    Modem(nomer_gsm_modem, [&](const TGSMmodem& m) {
        // With no answer ever received the stored time is 0, which lies far more than 120 seconds
        // back, so the line counts as silent.
        hang_up = m.Disconnect_after_opros || Seconds_Since(m.Last_Time_otvet_OK, now) >= kSilentLineSeconds;
        minutes = m.Interval_megdu_sborom_dannih;
    });
    const bool released = hang_up && Hang_Up(thread, nomer_gsm_modem);
    // Waits in one-second steps so that a pending request can end the pause early; 2 minutes are
    // 120 steps. The 64-bit product cannot overflow for large settings, and zero or less means no
    // pause.
    for (int64_t s = 0; s < int64_t{minutes} * 60; ++s) {
        if (Poll_Requested_On_Request(thread) || !Wait(thread, seconds(1)))
            break;
    }
    return released;
}

}  // namespace trelmo
