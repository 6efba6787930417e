#pragma once
// Telephone data of a meter reached through a GSM modem, and a polling thread's group of meters
// behind one number.

#include <cstdint>
#include <string>
#include <vector>

#include "trelmo/model/request_flag.h"

namespace trelmo {

struct TNomerTelefona {
    std::string NomerTelefona;        // empty for direct lines
    std::string Strokainicializacii;  // extra modem initialisation for that call
    bool Connected = false;
};

inline constexpr int kMaxDevicesOnTelefon = 5000;

struct TGroupTelefons {
    std::string NomerTelefona;
    int32_t Nomer_in_OPC = 0;  // tag number of the call-state item
    std::string Strokainicializacii;
    std::vector<int32_t> arr;  // thread slots (1-based) of the meters behind this number; arr[0] unused
    int32_t Kol_dev_on_telefon = 0;
    RequestFlag Must_connect;  // set by the main thread and OPC writes while the thread runs
};

}  // namespace trelmo
