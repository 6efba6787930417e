#pragma once
// The settings of "cnf.ini", each with its default.

#include <cstdint>
#include <string>

namespace trelmo {

// A time of day in seconds since midnight ("hh:mm:ss" in the file).
using TimeOfDay = int32_t;

struct Settings {
    int32_t WrkTime = 3;
    int32_t Inteval_Zasch = 0;
    bool Get_Zach_Par = false;
    int32_t Arhc_Period_Timeout = 12;
    bool Can_Arhc_period = false;
    TimeOfDay TimeArch = 1;  // 00:00:01
    bool CanArch_Profil_by_Timer = false;
    std::string ProfilSeparator = ";";  // written by the dialog; start-up never reads it
    TimeOfDay Time_Sync_Time = 3600 + 60 + 1;  // 01:01:01
    bool Can_Sync_Time = false;
    bool Calc_PQ_avg = true;
    int32_t Time_Integr_PQ_avg = 3;
    int32_t Timeout_Merc230 = 10;  // Timeout_Obmen, ms
    int32_t Povtor_Zapros = 0;
    int32_t Interval_oprosa_ch = 0;  // seconds
    bool Save_Obmen_v_File = false;
    bool Group_Read_P_I_U = false;
    bool P_S_Q_kVt = false;
    bool UseWebServer = false;
    int32_t Port_WebServ = 80;
    // The web server's listening address; empty: every address.
    std::string Address_WebServ;
    bool Arch_To_bd_SQL = false;
    int32_t Interval_arch = 10;  // minutes
    // End a meter's answer as soon as its frame is complete instead of waiting out the time-out.
    bool Fast_Frame_End = true;
    // Size limit of each log file, MB (0: none); read at start-up, never written.
    int32_t Log_Size_Limit_MB = 10;
};

}  // namespace trelmo
