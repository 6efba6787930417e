#pragma once
// The meter list "SEB_2.cfg" as a technician would write it: plain five-character passwords, one
// value per line, CR LF.

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

struct ListedMeter {
    std::string Name;
    std::string Port;  // device path, or the converter's IP address for TCP
    std::string Adress_SEB_2;
    std::vector<int32_t> params;  // catalogue numbers, in polling order
    bool Zapret_Avto_Opros = false;
    int32_t PortTCP = 0;  // 0: a serial meter
    bool DTR = false;     // profile records ten times finer
    std::string Password = "00000";
    std::string NomerTelefona{};  // the number a GSM modem calling several numbers dials for it
};

std::string Meter_List_Text(const std::vector<ListedMeter>& meters);

}  // namespace e2e
