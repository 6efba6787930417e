/*
 * Writes a list of meters as the text of a configuration file, one value per line. The lines carry
 * no labels, so their order and number alone give them meaning. First come the count and a block
 * per meter, then one section per later setting, each running through the meters in the same
 * order.
 */
#include "tests/e2e/polling/meter_list_text.h"

namespace e2e {
namespace {

constexpr int32_t kSerialPortTcp = 32100;  // what the program writes for a serial meter

void Add(std::string& text, const std::string& line) {
    // An empty value still yields a bare line end, which keeps the lines after it in place.
    text += line + "\r\n";
}

void Add(std::string& text, int32_t number) {
    Add(text, std::to_string(number));
}

}  // namespace

std::string Meter_List_Text(const std::vector<ListedMeter>& meters) {
    std::string text;
    Add(text, static_cast<int32_t>(meters.size()));
    for (const ListedMeter& m : meters) {
        Add(text, m.Name);
        Add(text, m.Port);
        Add(text, 9600);  // skorost
        Add(text, m.Adress_SEB_2);
        Add(text, m.Password);
        // The count stands 16 fixed lines ahead of the numbers it counts. A block thus takes 22
        // lines plus one per parameter, 24 for two parameters.
        Add(text, static_cast<int32_t>(m.params.size()));
        for (const int32_t line : {1, 1, 100, 10000, 0})  // Ku, Ki, Delitel_E, Delitel_I, PeriodZasch
            Add(text, line);
        Add(text, "N");  // parity
        Add(text, 100);  // Delitel_Psum
        Add(text, m.DTR ? 1 : 0);
        Add(text, 0);     // Timeout
        Add(text, 1000);  // Delitel_Pabc_Q
        for (const int32_t line :
             {0, 1, 1, 0, 2, 0})  // RTS, AutoOpenChan, AutoCRC, Persent, TypeCRC, ReadZachPar
            Add(text, line);
        for (const int32_t p : m.params)
            Add(text, p);
    }
    for (std::size_t i = 0; i < meters.size(); ++i)
        Add(text, 0);  // download_Profil_N_2
    for (const ListedMeter& m : meters)
        Add(text, m.NomerTelefona);
    for (const ListedMeter& m : meters)
        Add(text, m.Zapret_Avto_Opros ? 1 : 0);
    for (std::size_t i = 0; i < meters.size(); ++i)
        Add(text, "");  // Strokainicializacii
    for (std::size_t i = 0; i < meters.size(); ++i)
        Add(text, "");  // Rus_Name
    // Flag and port alternate meter by meter: a PortTCP of 4001 gives 1 and 4001, while 0 gives 0
    // and 32100.
    for (const ListedMeter& m : meters) {
        Add(text, m.PortTCP > 0 ? 1 : 0);
        Add(text, m.PortTCP > 0 ? m.PortTCP : kSerialPortTcp);
    }
    for (std::size_t i = 0; i < meters.size(); ++i)
        Add(text, 0);  // Virtual_com
    return text;
}

}  // namespace e2e
