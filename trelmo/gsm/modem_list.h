#pragma once
// The GSM modems on the computer's serial ports, and their file "SEB_2.gsm": the modem count, fifteen
// lines per modem, then one line per modem for calling several numbers.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "trelmo/model/list_read.h"

namespace trelmo {

inline constexpr char kModemListFileName[] = "SEB_2.gsm";
inline constexpr int32_t kMaxModems = 140;

// TypeGSMmodem: what answers the call at the far end.
inline constexpr int32_t kGatewayMerc228 = 0;  // "GSM-шлюз Меркурий 228"
inline constexpr int32_t kOtherGSMmodem = 1;   // "Другой GSM-модем"

struct TGSMmodem {
    // Settings: stored in the file, edited with the modem dialog (defaults are the dialog's).
    std::string Name;
    std::string ComPort = "\\\\.\\COM1";  // a thread whose Port equals it is served by the modem
    int32_t TypeGSMmodem = kGatewayMerc228;
    int32_t NomerPortaMerc228 = 1;  // gateway port 1 or 2 behind which the meters hang
    std::string NomerTelefona;      // dialled when the modem calls one number
    bool Disconnect_after_opros = false;
    int32_t count_povtor_nabor = 0;                  // repeated dial attempts after the first
    int32_t Interval_megdu_popitkami = 0;            // seconds between dial attempts
    int32_t Skorost_Porta_merc228 = 6;               // gateway port speed index 0..11, 6 = 9600
    bool Type_obmen228 = false;                      // stored only
    int32_t Timeout_propuska_packeta_merc228 = 600;  // ms
    int32_t Pauza_zavershenija_packeta_merc228 = 4;  // character times
    int32_t Interval_megdu_sborom_dannih = 0;        // minutes to wait after a pass
    std::string Stroka_inicializacii = "71,0,1";     // parameters of "AT+CBST="
    int32_t Timeout_Wait_otvet_from_GSMmodem = 400;  // read time-out of AT commands, ms
    bool Zvonit_na_neskolko_GSMmodemov = false;      // call the meters' own numbers in turn

    // Run time: start empty, false or 0, never stored. The polling thread served by the modem writes
    // them; the window reads Last_Uspesh_Zapros, Errors, Otvet and Connected for the status table.
    std::string Last_Uspesh_Zapros;  // last command the modem accepted
    std::string Errors;              // message of the last step ("Сообщение")
    std::string Otvet;               // last answer of the modem
    int32_t Nomer_Thread = 0;        // thread served by the modem
    bool Connected = false;          // the call is up
    uint16_t Nomer_Packeta = 0;      // gateway packet counter
    double Last_Time_otvet_OK = 0;   // OLE date of the last non-empty answer on the line
    double Time_Start_Nabor = 0;     // OLE date of the last dial command
    bool Is_otvet = false;           // the modem answered in the current dial
    bool First_Zapusk = false;       // the thread has just started: check the registration
    bool Param_Ustanovl = false;     // the initialisation has been sent
    std::string Last_Stroka_inicializacii;
    std::string tek_Stroka_inicializacii;
};

// The table `Modems` with its count. Polling threads write the run-time fields of their modems
// while the window reads and edits the records, so every access while polling may run holds `lock`
// (whole texts are replaced and read under it). Load_Modems and Save_Modems take it themselves.
struct ModemList {
    int32_t Kol_Modems = 0;
    // Modems 1..Kol_Modems; record 0 holds no modem.
    std::vector<TGSMmodem> Modems = std::vector<TGSMmodem>(kMaxModems + 1);
    mutable std::mutex lock;
};

// Runs f on modem `nomer` (1..140) under the list's lock and returns what it returns.
template <class F>
decltype(auto) With_Modem(ModemList& list, int32_t nomer, F&& f) {
    const std::lock_guard hold(list.lock);
    return f(list.Modems.at(static_cast<std::size_t>(nomer)));
}

// When the file exists and its first line is a count within 0..140, sets Kol_Modems to it and reads
// the modems in order. The load stops silently at the first line that is missing or does not hold
// its value; modems not reached keep their previous settings. After a number, the rest of its line
// (following a blank) is skipped. Says whether the file was read to its end, and where not. A count
// above 140 is refused and leaves the list as it was.
ListRead Load_Modems(ModemList& list, const std::string& path);

// Writes modems 1..Kol_Modems, replacing the file atomically. False when it could not be written;
// `error`, when given, receives the error number (0 when saved).
bool Save_Modems(const ModemList& list, const std::string& path, int* error = nullptr);

}  // namespace trelmo
