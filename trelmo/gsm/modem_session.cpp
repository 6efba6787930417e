/*
 * Drives a modem by text commands over the call's channel and keeps the outcome in its record of
 * the shared list. Dial clears the state of the last call, runs Initialise and repeats Attempt
 * until one connects; Finish_Pass later decides whether to run Hang_Up. Is_otvet and Connected
 * link these steps: Initialise sets the first for Attempt, Attempt sets the second for Hang_Up.
 * The list's lock is taken for short lambdas only, never across a read, write or wait, since the
 * window uses the same records.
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
// Hang_Up waits this twice, so a silent modem holds the polling thread for up to two minutes.
constexpr milliseconds kHungModemWait{60000};
// Counted after the first read, so Set_Up_Gateway reads at most eight times.
constexpr int kSetupAnswerRereads = 7;
constexpr char kCR[] = "\r";
constexpr char kDefaultInit[] = "7,0,1";
constexpr std::string_view kCbst = "AT+CBST=";

constexpr double kSecondsPerDay = 86400;

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

double Seconds_Since(double since, double now) {
    // OLE dates count days, so a difference of 0.0005 is 43.2 seconds.
    return (now - since) * kSecondsPerDay;
}

}  // namespace

ModemSession::ModemSession(ModemList& list, GsmLogs& logs, GatewayFilter& filter)
    : list_(list), logs_(logs), filter_(filter) {}

bool ModemSession::On(const ModemCall& call) {
    return call.Going_On();
}

bool ModemSession::Wait(const ModemCall& call, milliseconds duration) {
    // Sleeping in slices lets a stop be noticed within about one step: 250 ms is slept as 100, 100
    // and 50. A zero or negative duration sleeps not at all and just tells whether polling is on.
    while (duration > milliseconds::zero()) {
        if (!On(call))
            return false;
        const milliseconds step = std::min(duration, kWaitStep);
        call.clock.Sleep(step);
        duration -= step;
    }
    return On(call);
}

bool ModemSession::Poll_Requested_On_Request(const ModemCall& call) {
    return call.All_DEVs_opros_po_zaprosu && call.Must_opros_thread;
}

void ModemSession::Set_Errors(int32_t nomer_gsm_modem, std::string text) {
    Modem(nomer_gsm_modem, [&](TGSMmodem& m) { m.Errors = std::move(text); });
}

void ModemSession::Modem_Write(const ModemCall& call, const std::string& text) {
    if (!On(call))
        return;
    call.channel.Write_Raw(text);
    logs_.Modem_Line(call.Number_of_Thread, " -> " + Frame_Text(text));
}

std::string ModemSession::Modem_Read(const ModemCall& call) {
    if (!On(call))
        return {};
    std::string text = call.channel.Read_Raw(kModemReadLimit);
    logs_.Modem_Line(call.Number_of_Thread, " <- " + Frame_Text(text));
    return text;
}

ModemSession::Reply ModemSession::Command(const ModemCall& call, const std::string& text) {
    Modem_Write(call, text);
    std::string answer = Modem_Read(call);
    // "OK" may stand anywhere in the answer, so an echoed command before it does no harm. With
    // polling off the answer is empty and ok is false.
    const bool ok = Contains(answer, "OK");
    return {std::move(answer), ok};
}

void ModemSession::Check_Registration(const ModemCall& call, int32_t nomer_gsm_modem) {
    if (nomer_gsm_modem == 0)
        return;
    // First_Zapusk stays set until Dial clears it, so until then the check is due on every call,
    // whatever the time.
    const bool due = Modem(nomer_gsm_modem, [](const TGSMmodem& m) { return m.First_Zapusk; }) ||
                     Registration_Due(call.clock.NowLocal());
    if (!due)
        return;
    const std::string at = std::string("AT") + kCR;
    if (Command(call, at).ok)
        Modem(nomer_gsm_modem, [&](TGSMmodem& m) {
            m.Last_Uspesh_Zapros = at;
            m.Is_otvet = true;
        });
    const std::string creg = std::string("AT+CREG?") + kCR;
    // Sent outside the lock because the read blocks; the record is updated afterwards in one go.
    const Reply reply = Command(call, creg);
    Modem(nomer_gsm_modem, [&](TGSMmodem& m) {
        if (!Contains(reply.answer, "CREG")) {
            m.Errors = "GSM-модем не ответил на комнду AT+CREG?";
            return;
        }
        m.Last_Uspesh_Zapros = creg;
        m.Otvet = reply.answer;
        m.Is_otvet = true;
        // A state without a message leaves the previous Errors text in place.
        if (std::optional<std::string> state = Registration_Text(reply.answer))
            m.Errors = std::move(*state);
    });
}

void ModemSession::Initialise(const ModemCall& call, int32_t nomer_gsm_modem) {
    const std::string at = std::string("AT") + kCR;
    if (Command(call, at).ok)
        Modem(nomer_gsm_modem, [&](TGSMmodem& m) {
            m.Last_Uspesh_Zapros = at;
            m.Is_otvet = true;
        });
    for (const std::string_view c : AT_Init_Commands) {
        if (!On(call))
            return;
        // Only the "AT+CBST=" text is remembered: once the modem is set up, a later dial sends that
        // command alone, and only when its text has changed.
        std::string text = std::string(c) + kCR;
        // Example: a modem set up with "7,0,1" now gets "71,0,1". "ATE1", "AT&W" and "ATZ" are
        // skipped because both remembered texts still agree; "AT+CBST=" renews the current text,
        // differs and is sent; the two then agree again, so the last two commands are skipped. On
        // the first dial Param_Ustanovl is false and all six go out.
        const bool skip = Modem(nomer_gsm_modem, [&](TGSMmodem& m) {
            if (c == kCbst) {
                // The default is put into the record itself, so the next Save_Modems stores it.
                if (m.Stroka_inicializacii.empty())
                    m.Stroka_inicializacii = kDefaultInit;
                // The call's own init string counts only for a modem that calls several numbers,
                // and only when it is not empty.
                const bool own = m.Zvonit_na_neskolko_GSMmodemov && !call.Tek_Stroka_inicializ.empty();
                text = std::string(kCbst) + (own ? call.Tek_Stroka_inicializ : m.Stroka_inicializacii) + kCR;
                m.tek_Stroka_inicializacii = text;
            }
            return m.Param_Ustanovl && m.tek_Stroka_inicializacii == m.Last_Stroka_inicializacii;
        });
        if (skip)
            continue;
        const Reply reply = Command(call, text);
        Modem(nomer_gsm_modem, [&](TGSMmodem& m) {
            if (reply.ok) {
                m.Last_Uspesh_Zapros = text;
                m.Otvet = reply.answer;
                m.Is_otvet = true;
            } else {
                m.Errors = "GSM-модем не ответил ОК на команду " + std::string(c);
            }
            m.Last_Stroka_inicializacii = m.tek_Stroka_inicializacii;
        });
    }
}

bool ModemSession::Dial(const ModemCall& call, int32_t nomer_gsm_modem) {
    // In on-request mode a thread without a request leaves before the modem's state is touched.
    if (call.All_DEVs_opros_po_zaprosu && !call.Must_opros_thread)
        return false;
    if (nomer_gsm_modem == 0)
        return false;
    // Is_otvet must be cleared before Initialise, so that it tells whether the modem answered this
    // time and not in an earlier dial.
    Modem(nomer_gsm_modem, [](TGSMmodem& m) {
        m.First_Zapusk = false;
        m.Connected = false;
        m.Is_otvet = false;
    });
    Initialise(call, nomer_gsm_modem);
    if (!On(call))
        return false;
    const int32_t repeats = Modem(nomer_gsm_modem, [](TGSMmodem& m) {
        // Set only after Initialise has run, since the flag makes it skip commands. One "OK" to
        // any of them is enough.
        if (m.Is_otvet)
            m.Param_Ustanovl = true;
        return m.count_povtor_nabor;
    });

    bool connected = false;
    // The count is of repeats: 2 gives attempts 0, 1 and 2, while a negative value dials not at
    // all.
    for (int a = 0; repeats >= 0 && a <= repeats && !connected; ++a) {
        bool stopped = false;
        connected = Attempt(call, nomer_gsm_modem, a, stopped);
        // The result can be true here: polling may go off just after the connection came up.
        if (stopped)
            return connected;
    }
    if (Modem(nomer_gsm_modem, [](const TGSMmodem& m) { return m.TypeGSMmodem == kGatewayMerc228; }))
        Set_Up_Gateway(call, nomer_gsm_modem);
    return connected;
}

bool ModemSession::Attempt(const ModemCall& call, int32_t nomer_gsm_modem, int attempt, bool& stopped) {
    // A repeat first has to end the previous call; the first attempt has nothing to break.
    if (attempt > 0 && !Break_Call(call, nomer_gsm_modem, attempt)) {
        stopped = true;
        return false;
    }
    std::string number;
    bool Is_otvet = false;
    int32_t pause_seconds = 0;
    // The settings are copied under one lock, so an edit in the window cannot mix old and new
    // values. Is_otvet is read after Break_Call, which may have changed it.
    Modem(nomer_gsm_modem, [&](TGSMmodem& m) {
        m.Errors = "Сейчас буду набирать номер";
        number = m.Zvonit_na_neskolko_GSMmodemov ? call.Tek_Nomer_telefona : m.NomerTelefona;
        Is_otvet = m.Is_otvet;
        pause_seconds = m.Interval_megdu_popitkami;
    });
    const std::string dial = "ATD" + number + kCR;
    Modem_Write(call, dial);
    const double Time_Start_Nabor = call.clock.NowLocal();
    Modem(nomer_gsm_modem, [&](TGSMmodem& m) { m.Time_Start_Nabor = Time_Start_Nabor; });

    std::string answer;
    if (Is_otvet)
        answer = Collect_Dial_Answer(call, Time_Start_Nabor, stopped);
    else
        Set_Errors(nomer_gsm_modem, "Не буду набирать номер, т.к. модем не отвечает на команды");
    if (stopped)
        return false;

    // The speed is part of the test: "CONNECT 4800" does not count as connected.
    const bool connected = Contains(answer, "CONNECT 9600");
    Modem(nomer_gsm_modem, [&](TGSMmodem& m) {
        m.Otvet = answer;
        if (answer.empty()) {
            m.Errors = "GSM-модем не ответил на команду набора номера";
            return;
        }
        m.Last_Uspesh_Zapros = dial;
        // Later tests overwrite earlier messages, so a connection wins over the other two texts.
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
            if (!Wait(call, milliseconds(500))) {
                // The call is up although polling went off, so both are reported; Dial then
                // returns without setting up the gateway.
                stopped = true;
                return true;
            }
        return true;
    }
    // This pause also follows the last attempt; with an interval of 0 it only checks that polling
    // is on.
    if (!Wait(call, seconds(pause_seconds)))
        stopped = true;
    return false;
}

bool ModemSession::Break_Call(const ModemCall& call, int32_t nomer_gsm_modem, int attempt) {
    Set_Errors(nomer_gsm_modem, "Сейчас разъединюсь и ещё попробую позвонить");
    if (!Wait(call, milliseconds(1000)))
        return false;
    // Takes what the failed attempt left on the line, so it is not mistaken for the answer to
    // "ATH".
    Modem_Read(call);
    if (!Wait(call, milliseconds(1000)))
        return false;
    // The escape sequence has no CR and needs silence before and after it, hence the waits on both
    // sides; without them a modem may take it as data.
    Command(call, "+++");
    if (!Wait(call, milliseconds(500)))
        return false;
    // Here any text counts as an answer, not just "OK". After silence the next Attempt collects no
    // dial answer.
    const bool answered = !Command(call, std::string("ATH") + kCR).answer.empty();
    Modem(nomer_gsm_modem, [&](TGSMmodem& m) { m.Is_otvet = answered; });
    if (!Wait(call, milliseconds(200)))
        return false;
    Set_Errors(nomer_gsm_modem, "Разъединился. Шаг набора =" + std::to_string(attempt));
    return true;
}

std::string ModemSession::Collect_Dial_Answer(const ModemCall& call, double Time_Start_Nabor, bool& stopped) {
    std::string answer;
    for (int i = 0; i < kDialAnswerReads; ++i) {
        if (!On(call)) {
            stopped = true;
            return answer;
        }
        // Answers are joined because one may arrive in pieces: "CONN" and then "ECT 9600" match
        // only together. The loop ends at a final word, after 40 seconds or after 870 reads,
        // whichever comes first.
        answer += Modem_Read(call);
        if (Contains(answer, "BUSY") || Contains(answer, "NO CARRIER") || Contains(answer, "CONNECT 9600") ||
            Seconds_Since(Time_Start_Nabor, call.clock.NowLocal()) > kDialAnswerSeconds)
            break;
    }
    return answer;
}

void ModemSession::Set_Up_Gateway(const ModemCall& call, int32_t nomer_gsm_modem) {
    // One second in all before the setup packet.
    for (const int ms : {300, 300, 200, 200})
        if (!Wait(call, milliseconds(ms)))
            return;
    Modem_Write(call, filter_.Gateway_Setup_Packet(nomer_gsm_modem));
    // Only the arrival of an answer matters here; its content goes to the log and is not examined.
    std::string answer = Modem_Read(call);
    for (int i = 0; i < kSetupAnswerRereads && answer.empty() && On(call); ++i)
        answer = Modem_Read(call);
}

bool ModemSession::Hang_Up(const ModemCall& call, int32_t nomer_gsm_modem) {
    // Number 0 is ruled out before the record is looked up, as record 0 holds no modem.
    if (!On(call) || nomer_gsm_modem == 0 ||
        !Modem(nomer_gsm_modem, [](const TGSMmodem& m) { return m.Connected; }))
        return false;
    // Whatever is still on the line.
    std::string drained[4];
    for (std::string& read : drained)
        read = Modem_Read(call);
    Modem(nomer_gsm_modem, [&](TGSMmodem& m) {
        if (Contains(drained[2], "OK"))
            m.Last_Uspesh_Zapros = std::string("AT") + kCR;
        if (Contains(drained[3], "OK"))
            m.Last_Uspesh_Zapros = std::string("ATE1") + kCR;
        else
            m.Errors.clear();
    });

    // The results of these waits are not needed: once polling is off, each wait, read and write
    // returns at once and the method runs through quickly.
    Wait(call, milliseconds(300));
    const std::string first = Command(call, "+++").answer;
    Wait(call, milliseconds(300));
    Wait(call, milliseconds(200));
    Modem_Write(call, std::string("ATH") + kCR);
    Wait(call, milliseconds(300));
    const std::string second = Modem_Read(call);

    if (Contains(second, "OK")) {
        Modem(nomer_gsm_modem, [](TGSMmodem& m) {
            m.Last_Uspesh_Zapros = std::string("ATH") + kCR;
            m.Errors = "Успешное завершение сеанса связи";
            m.Connected = false;
        });
        return true;
    }
    // A modem that answers nothing may be hanging; give it time to come back.
    if (first.empty() && second.empty() && Wait(call, kHungModemWait))
        Wait(call, kHungModemWait);
    // Connected is cleared without a confirmation too, so another Hang_Up does nothing until a
    // dial connects again.
    Modem(nomer_gsm_modem, [&](TGSMmodem& m) {
        m.Otvet = second;
        m.Connected = false;
    });
    return false;
}

bool ModemSession::Finish_Pass(const ModemCall& call, int32_t nomer_gsm_modem) {
    if (call.All_DEVs_opros_po_zaprosu && !call.Must_opros_thread)
        return false;
    if (nomer_gsm_modem == 0)
        return false;
    const double now = call.clock.NowLocal();
    bool hang_up = false;
    int32_t minutes = 0;
    Modem(nomer_gsm_modem, [&](const TGSMmodem& m) {
        // A modem whose Last_Time_otvet_OK is still 0 counts as silent, as that date lies in 1899.
        hang_up = m.Disconnect_after_opros || Seconds_Since(m.Last_Time_otvet_OK, now) >= kSilentLineSeconds;
        minutes = m.Interval_megdu_sborom_dannih;
    });
    const bool released = hang_up && Hang_Up(call, nomer_gsm_modem);
    // Two minutes make 120 steps of one second; 0 or less waits not at all. The 64-bit product
    // cannot overflow for a large setting. A pending request in on-request mode ends the interval
    // at once.
    for (int64_t s = 0; s < int64_t{minutes} * 60; ++s) {
        if (Poll_Requested_On_Request(call) || !Wait(call, seconds(1)))
            break;
    }
    return released;
}

}  // namespace trelmo
