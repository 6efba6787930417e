#pragma once
// The meter record and the limits of its selection lists.

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "trelmo/model/request_flag.h"

namespace trelmo {

// Highest number of selected parameters per meter and highest catalogue number.
inline constexpr int kMaxParams = 700;

// A latched-energy slot: flags are cleared when a thread starts and after a profile download.
struct TE_z {
    uint8_t Flag = 0;
    double Value = 0;
};

// A per-selection array 1..kMaxParams (index 0 unused) that holds storage only up to the highest
// index set: a meter of 50 parameters does not carry 700 entries in each of its copies. Entries
// never set read as 0. Reading never changes it, so readers on other threads see a stable list.
class SelectionList {
  public:
    int32_t operator[](std::size_t j) const { return j < entries_.size() ? entries_[j] : 0; }
    void Set(std::size_t j, int32_t value) {
        if (j > static_cast<std::size_t>(kMaxParams))
            throw std::out_of_range("selection index above 700");
        if (j >= entries_.size())
            entries_.resize(j + 1);
        entries_[j] = value;
    }

  private:
    std::vector<int32_t> entries_;
};

// One meter. Arrays are indexed from 1 as the files and tag numbering count them; index 0 is unused.
struct TSET4TM {
    std::string Name;
    std::string Node;
    std::string Item;
    std::string Port;
    int32_t NomerSET = 0;
    int32_t skorost = 9600;
    std::string parity = "N";
    bool DTR = false;  // profile records are divided by ten more (not the DTR line)
    bool RTS = false;
    bool AutoOpenChan = true;
    bool AutoCRC = true;
    int32_t Persent = 0;
    int32_t Timeout = 0;
    uint8_t Adress = 0;
    int32_t Kol_Params = 0;
    std::string Password = "     ";
    SelectionList Numbers_Of_Params_Which_IN_Opros;
    SelectionList Num_Of_Tags_Which_IN_Opros;
    int32_t Nachalo_Tag_OPC = 0;
    int32_t Alarm_Tag_OPC = 0;
    int32_t opros_ch_Tag_OPC = 0;
    int32_t date_opros_ch_Tag_OPC = 0;
    int32_t NomerPC = 0;
    int32_t NomerPC_in_Thread = 0;
    uint8_t TypeCRC = 2;
    int32_t Delitel_E = 100;
    int32_t Delitel_Psum = 100;
    int32_t Delitel_Pabc_Q = 1000;
    int32_t Delitel_I = 10000;
    int32_t Ki = 1;
    int32_t Ku = 1;
    int32_t PeriodZasch = 0;
    int32_t ReadZachPar = 0;
    bool MustZachPar = false;
    RequestFlag MustGetProfil1;  // set by the main thread in a polling thread's copy
    bool MustGetProfil2 = false;
    std::array<TE_z, 5> E_z{};
    bool Must_sync_Time = false;
    bool download_Profil_N_2 = false;
    bool Zapret_Avto_Opros = false;
    RequestFlag Must_Opros_Data;  // set by the main thread and OPC writes in a thread's copy
    int32_t Nomer_Thread_ = 0;
    std::string Rus_Name;
    std::string Adress_SEB_2 = "   ";
    int32_t RTU_TCP = 0;
    int32_t PortTCP = 32100;
    bool Virtual_com = false;
};

}  // namespace trelmo
