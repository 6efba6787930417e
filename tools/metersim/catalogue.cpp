/*
 * Builds the numbered parameter list once and hands out the same list afterwards. Build appends
 * the entries group by group through add, which numbers them by position, so the order of the
 * groups is part of the result: inserting or moving one renumbers everything behind it.
 */
#include "tools/metersim/catalogue.h"

#include <string_view>

namespace metersim {
namespace {

// Holds for 0 to 99 only: 7 gives "07", while 100 would give a character past '9'.
std::string TwoDigits(int n) {
    return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

std::vector<CatalogueEntry> Build() {
    std::vector<CatalogueEntry> entries;
    auto add = [&](std::string name, std::string request, int answer_class, int value_index = 0) {
        // The size before the push plus one, so numbers start at 1 and have no gaps.
        const int number = static_cast<int>(entries.size()) + 1;
        entries.push_back({number, std::move(name), std::move(request), answer_class, value_index});
    };
    add("Psum", "=M", 10);
    constexpr std::string_view kPhasePowers[] = {"Pa", "Pb", "Pc", "Qsum", "Qa", "Qb", "Qc"};
    // These seven share one request and differ in the value they take, counted from 1 here: Pa is
    // value 1 and Qc value 7. The currents and voltages below count from 0.
    for (int i = 0; i < 7; ++i)
        add(std::string(kPhasePowers[i]), "36", 16, i + 1);
    constexpr std::string_view kCurrentsVoltages[] = {"Ia", "Ib", "Ic", "Ua", "Ub", "Uc"};
    for (int i = 0; i < 6; ++i)
        add(std::string(kCurrentsVoltages[i]), "37", 17, i);
    add("F", "1F", 11);
    add("Energy_Limit", "I", 12);
    // Name and request alternate, which is why the loop steps by two.
    constexpr std::string_view kRegisters[] = {"E_Summ_Tarif_1",       "E", "E_Summ_Tarif_2",       "W",
                                               "E_Potr_Limit_Tarif_1", "X", "E_Potr_Limit_Tarif_2", "Y",
                                               "E_Summ_Tarif_3",       "V", "E_Potr_Limit_Tarif_3", "O",
                                               "E_Summ_Tarif_4",       "U", "E_Potr_Limit_Tarif_4", "N"};
    for (int i = 0; i < 16; i += 2)
        add(std::string(kRegisters[i]), std::string(kRegisters[i + 1]), 14);
    // One letter per tariff, indexed by t - 1: tariff 2 in month 3 is requested with "[F03".
    constexpr std::string_view kMonthLetters = "BFLP";
    for (int t = 1; t <= 4; ++t) {
        for (int m = 1; m <= 12; ++m)
            add("E_nach_1_day_Mounth" + std::to_string(m) + "_Tarif_" + std::to_string(t),
                "[" + std::string(1, kMonthLetters[t - 1]) + TwoDigits(m), 14);
    }
    // The request counts tariffs from 0, so tariff 1 asks "3010" and tariff 4 asks "3013".
    for (int t = 1; t <= 4; ++t)
        add("E_day_begin_before_Tarif_" + std::to_string(t), "301" + std::to_string(t - 1), 15);
    for (int t = 1; t <= 4; ++t)
        add("E_day_begin_Tarif_" + std::to_string(t), "300" + std::to_string(t - 1), 15);
    add("Limit_Power", "L", 12);
    add("Data_Time_Counter", "D", 30);
    add("Data_Time_Switch_On", "\\P", 30);
    add("Data_Time_Switch_Off", "\\F", 30);
    add("Data_Time_Open_dev", "\\T", 30);
    add("Kategoriya", "C", 31);
    add("Flag_avto_Summer_Winter", "Z", 34);
    add("Regim_Out", "GS", 35);
    constexpr std::string_view kIndicator[] = {
        "Regim_Ind_Lgotn",      "Regim_Ind_Pikovii", "Regim_Ind_Osnovnoj", "Regim_Ind_Shtrafnoj",
        "Regim_Ind_Summ_Tarif", "Regim_Ind_Date",    "Regim_Ind_Time",     "Time_Ind"};
    // One request serves all eight, but the answer class differs: 40 to 46 for the first seven and
    // 50 for the last.
    for (int i = 0; i < 8; ++i)
        add(std::string(kIndicator[i]), "^S", i < 7 ? 40 + i : 50, i);
    add("Razresh_Odnotarifn_Tarif_1", "<S", 47);
    add("Razresh_Odnotarifn_Tarif_4", "_S", 47);
    for (int k = 1; k <= 16; ++k)
        add("Prazdnichnii_Day_N_" + std::to_string(k), "]R" + TwoDigits(k), 32);
    // Day runs fastest, then month, then zone, giving 3 * 12 * 8 = 288 entries, 115 to 402. The
    // request puts the day before the zone: zone 2, month 5, day 7 is ">7205", entry 250.
    for (int z = 1; z <= 3; ++z) {
        for (int m = 1; m <= 12; ++m) {
            for (int d = 0; d <= 7; ++d)
                add("Time_Tarif_Zone_N_" + std::to_string(z) + "_Month_N_" + std::to_string(m) + "_day_N_" +
                        std::to_string(d),
                    ">" + std::to_string(d) + std::to_string(z) + TwoDigits(m), 33);
        }
    }
    // The last 2 * 12 * 8 = 192 entries, 403 to 594; tariff 2, month 11, day 0 is "F011", entry
    // 579.
    for (int t = 1; t <= 2; ++t) {
        for (int m = 1; m <= 12; ++m) {
            for (int d = 0; d <= 7; ++d)
                add("Time_On_Tarif_N_" + std::to_string(t) + "_Month_N_" + std::to_string(m) + "_day_N_" +
                        std::to_string(d),
                    (t == 1 ? "B" : "F") + std::to_string(d) + TwoDigits(m), 32);
        }
    }
    return entries;
}

}  // namespace

const std::vector<CatalogueEntry>& Catalogue() {
    static const std::vector<CatalogueEntry> entries = Build();
    return entries;
}

}  // namespace metersim
