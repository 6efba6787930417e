/*
 * Builds the numbered table of everything that can be asked of a meter: for each entry its name,
 * description, command and sub-command text, answer type and value type. Build_Catalogue blanks
 * the table, then one filler per block writes its own range of numbers: single entries from a
 * constant table, the regular families from loops that compose names and codes. Two last passes
 * add what the fillers leave blank, the links between entries answered together and the Parametry
 * codes. The ranges adjoin without overlapping, from 0 to 594, so changing the size of one family
 * shifts or overwrites its neighbours.
 */
#include "trelmo/model/catalogue.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

namespace trelmo {
namespace {

// An entry whose texts are written out one by one.
struct IndividualEntry {
    // Index into Catalogue::Params, not the row's position: the rows jump from 24 to 81, and the
    // loops below fill 25..80 and everything from 99 on.
    int number;
    const char* Name;
    const char* Comment;
    const char* KodKomandi;
    const char* Simvol_podKomandi;
    // Rows 17..24 and 82 leave this blank; the other rows that have a command repeat its text
    // here.
    const char* Komand_in_answer;
    int32_t TypeAnswer;
    // 1 marks the active powers (entries 1..4), 2 the reactive ones (5..8), and 0 everything that
    // is not a power.
    int32_t TypeParamPQS;
    bool Can_Be_Zach;
    uint16_t vtDataType;
};

// clang-format off
constexpr IndividualEntry kIndividualEntries[] = {
    {0, "Alarm", "Связь со счётчиком. 1 - нет связи.", "", "", "", 0, 0, false, kVtBool},
    {1, "Psum", "Мощность активная по сумме фаз (кВт)", "=", "M", "M", 10, 1, true, kVtR8},
    {2, "Pa", "Мощность активная по фазе А (кВт) (ПСЧ-3АРТххххххх)", "36", "", "36", 16, 1, true, kVtR8},
    {3, "Pb", "Мощность активная по фазе B (кВт) (ПСЧ-3АРТххххххх)", "36", "", "36", 16, 1, true, kVtR8},
    {4, "Pc", "Мощность активная по фазе C (кВт) (ПСЧ-3АРТххххххх)", "36", "", "36", 16, 1, true, kVtR8},
    {5, "Qsum", "Мощность реактивная по сумме фаз (кВАр) (ПСЧ-3АРТххххххх)", "36", "", "36", 16, 2, true, kVtR8},
    {6, "Qa", "Мощность реактивная по фазе А (кВАр) (ПСЧ-3АРТххххххх)", "36", "", "36", 16, 2, true, kVtR8},
    {7, "Qb", "Мощность реактивная по фазе B (кВАр) (ПСЧ-3АРТххххххх)", "36", "", "36", 16, 2, true, kVtR8},
    {8, "Qc", "Мощность реактивная по фазе C (кВАр) (ПСЧ-3АРТххххххх)", "36", "", "36", 16, 2, true, kVtR8},
    {9, "Ia", "Ток фазы А (А) (ПСЧ-3АРТххххххх)", "37", "", "37", 17, 0, true, kVtR8},
    {10, "Ib", "Ток фазы B (А) (ПСЧ-3АРТххххххх)", "37", "", "37", 17, 0, true, kVtR8},
    {11, "Ic", "Ток фазы C (А) (ПСЧ-3АРТххххххх)", "37", "", "37", 17, 0, true, kVtR8},
    {12, "Ua", "Напряжение фазы А (В) (ПСЧ-3АРТххххххх)", "37", "", "37", 17, 0, true, kVtR8},
    {13, "Ub", "Напряжение фазы В (В) (ПСЧ-3АРТххххххх)", "37", "", "37", 17, 0, true, kVtR8},
    {14, "Uc", "Напряжение фазы С (В) (ПСЧ-3АРТххххххх)", "37", "", "37", 17, 0, true, kVtR8},
    {15, "F", "Частота сети", "1F", "", "1F", 11, 0, true, kVtR8},
    {16, "Energy_Limit", "установленный лимит энергии (кВт·ч)", "I", "", "I", 12, 0, true, kVtR8},
    {17, "E_Summ_Tarif_1", "суммарная потребленная энергия по 1 тарифу (Вт·ч)", "E", "", "", 14, 0, true, kVtR8},
    {18, "E_Summ_Tarif_2", "суммарная потребленная энергия по 2 тарифу (Вт·ч)", "W", "", "", 14, 0, true, kVtR8},
    {19, "E_Potr_Limit_Tarif_1", "Потребленная энергия по 1 тарифу с учетом превышения лимита мощности (Вт·ч)", "X", "", "", 14, 0, true, kVtR8},
    {20, "E_Potr_Limit_Tarif_2", "Потребленная энергия по 2 тарифу с учетом превышения лимита мощности (Вт·ч)", "Y", "", "", 14, 0, true, kVtR8},
    {21, "E_Summ_Tarif_3", "суммарная потребленная энергия по 3 тарифу (Вт·ч)", "V", "", "", 14, 0, true, kVtR8},
    {22, "E_Potr_Limit_Tarif_3", "Потребленная энергия по 3 тарифу с учетом превышения лимита мощности (Вт·ч)", "O", "", "", 14, 0, true, kVtR8},
    {23, "E_Summ_Tarif_4", "суммарная потребленная энергия по 4 тарифу (Вт·ч)", "U", "", "", 14, 0, true, kVtR8},
    {24, "E_Potr_Limit_Tarif_4", "Потребленная энергия по 4 тарифу с учетом превышения лимита мощности (Вт·ч)", "N", "", "", 14, 0, true, kVtR8},
    {81, "Limit_Power", "установленный лимит мощности (кВт)", "L", "", "L", 12, 0, true, kVtR8},
    {82, "Data_Time_Counter", "Текущая дата и время счетчика", "", "D", "", 30, 0, false, kVtDate},
    {83, "Data_Time_Switch_On", "Дата и время включения питания", "\\", "P", "\\", 30, 0, false, kVtDate},
    {84, "Data_Time_Switch_Off", "Дата и время отключения питания", "\\", "F", "\\", 30, 0, false, kVtDate},
    {85, "Data_Time_Open_dev", "Дата и время вскрытия крышки", "\\", "T", "\\", 30, 0, false, kVtDate},
    {86, "Kategoriya", "Установленная категория потребителя (от 0 до 99)", "C", "", "C", 31, 0, true, kVtR8},
    {87, "Flag_avto_Summer_Winter", "разрешение автоматического перехода (1 - разрешено) с \"летнего\" времени на \"зимнее\" и с \"зимнего\" на \"летнее\"", "Z", "", "Z", 34, 0, false, kVtBool},
    {88, "Regim_Out", "Режим функционирования выходного устройства", "G", "S", "G", 35, 0, false, kVtBstr},
    {89, "Regim_Ind_Lgotn", "Вывод на индикатор показание льготный всего. разрешить (1 - True) или запретить (0 - False)", "^", "S", "^", 40, 0, false, kVtBool},
    {90, "Regim_Ind_Pikovii", "Вывод на индикатор показание пиковый всего. разрешить (1 - True) или запретить (0 - False)", "^", "S", "^", 41, 0, false, kVtBool},
    {91, "Regim_Ind_Osnovnoj", "Вывод на индикатор показание основной всего. разрешить (1 - True) или запретить (0 - False)", "^", "S", "^", 42, 0, false, kVtBool},
    {92, "Regim_Ind_Shtrafnoj", "Вывод на индикатор показание штрафной всего. разрешить (1 - True) или запретить (0 - False)", "^", "S", "^", 43, 0, false, kVtBool},
    {93, "Regim_Ind_Summ_Tarif", "Вывод на индикатор показание суммы по тарифам. разрешить (1 - True) или запретить (0 - False)", "^", "S", "^", 44, 0, false, kVtBool},
    {94, "Regim_Ind_Date", "Вывод на индикатор показание даты. разрешить (1 - True) или запретить (0 - False)", "^", "S", "^", 45, 0, false, kVtBool},
    {95, "Regim_Ind_Time", "Вывод на индикатор показание времени. разрешить (1 - True) или запретить (0- False) ", "^", "S", "^", 46, 0, false, kVtBool},
    {96, "Time_Ind", "Время индикации каждого разрешенного показания в секундах", "^", "S", "^", 50, 0, false, kVtR8},
    {97, "Razresh_Odnotarifn_Tarif_1", "Разрешение однотарифного режима работы электросчетчика по 1 тарифу. разрешить (1 - True) или запретить (0- False) ", "<", "S", "<", 47, 0, false, kVtBool},
    {98, "Razresh_Odnotarifn_Tarif_4", "Разрешение однотарифного режима работы электросчетчика по 4 тарифу. разрешить (1 - True) или запретить (0- False) ", "_", "S", "_", 47, 0, false, kVtBool},
};
// clang-format on

constexpr const char* kMonths[] = {"январь", "февраль", "март",     "апрель",  "май",    "июнь",
                                   "июль",   "август",  "сентябрь", "октябрь", "ноябрь", "декабрь"};
// The index is the day digit of the commands below: 0 is Sunday, 6 Saturday and 7 a holiday. The
// words are in the case that follows "в" in the descriptions, so they do not suit other sentences
// unchanged.
constexpr const char* kDayTypes[] = {"воскресенье", "понедельник", "вторник", "среду",
                                     "четверг",     "пятницу",     "субботу", "праздник"};

// Pads with a leading zero, so 3 gives "03" and 12 gives "12"; this keeps the month and holiday
// codes at a fixed width.
std::string Two_Digits(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

// Sets the descriptive fields of one entry and leaves SsilkiNaDrugie and Parametry alone; those
// come from the two passes at the end. TypeParamPQS stands last because only the constant table
// supplies it, and the generated families take the default 0.
void Fill(TSET4TMParams& e, std::string Name, std::string Comment, std::string KodKomandi,
          std::string Simvol_podKomandi, std::string Komand_in_answer, int32_t TypeAnswer, bool Can_Be_Zach,
          uint16_t vtDataType, int32_t TypeParamPQS = 0) {
    e.Name = std::move(Name);
    e.Comment = std::move(Comment);
    e.KodKomandi = std::move(KodKomandi);
    e.Simvol_podKomandi = std::move(Simvol_podKomandi);
    e.Komand_in_answer = std::move(Komand_in_answer);
    e.TypeAnswer = TypeAnswer;
    e.TypeParamPQS = TypeParamPQS;
    e.Can_Be_Zach = Can_Be_Zach;
    e.vtDataType = vtDataType;
}

// Each search resumes behind the inserted text, so a replacement that contains the searched text
// is not replaced again. The searched text must not be empty, since an empty one matches at every
// position and the loop would not end.
void Replace_All(std::string& text, std::string_view from, std::string_view to) {
    for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

// Copies the constant rows into their numbered slots. Only entries 1..8 change their unit with the
// setting: the power limit, entry 81, also reads "(кВт)" but lies outside the range and keeps it.
void Fill_Individual_Entries(Catalogue& c, bool P_S_Q_kVt) {
    for (const auto& row : kIndividualEntries) {
        std::string comment = row.Comment;
        // Powers are decoded in watts when the kW setting is off; their descriptions follow.
        if (!P_S_Q_kVt && row.number >= 1 && row.number <= 8) {
            // The brackets are part of the search text, so only the unit is hit and not the meter
            // type that some descriptions also carry in brackets.
            Replace_All(comment, "(кВт)", "(Вт)");
            Replace_All(comment, "(кВАр)", "(ВАр)");
        }
        Fill(c.Params[row.number], row.Name, comment, row.KodKomandi, row.Simvol_podKomandi,
             row.Komand_in_answer, row.TypeAnswer, row.Can_Be_Zach, row.vtDataType, row.TypeParamPQS);
    }
}

// Entries 73..76 hold the readings at the start of the previous day, 77..80 those of the current
// day, one per tariff.
void Fill_Day_Start_Energies(Catalogue& c) {
    for (int t = 1; t <= 4; ++t) {
        const std::string tariff = std::to_string(t);
        const std::string day_index = std::to_string(t - 1);
        // In the sub-command the first digit picks the day, 1 for the previous and 0 for the
        // current, and the second is the tariff counted from 0. Tariff 2 thus gives entry 74 with
        // "11" and entry 78 with "01".
        Fill(c.Params[72 + t], "E_day_begin_before_Tarif_" + tariff,
             "Накопленной энергия по тарифу " + tariff + " на начало предыдущих суток (Вт·ч)", "30",
             "1" + day_index, "30", 15, false, kVtR8);
        Fill(c.Params[76 + t], "E_day_begin_Tarif_" + tariff,
             "Накопленной энергия по тарифу " + tariff + " на начало текущих суток (Вт·ч)", "30",
             "0" + day_index, "30", 15, false, kVtR8);
    }
}

// Entries 25..72: four tariffs of twelve months, with the month running fastest. Tariff 2 in March
// is entry 25 + 12 + 2 = 39 with sub-command "F03".
void Fill_Monthly_Readings(Catalogue& c) {
    // Indexed by tariff minus one. These letters open the sub-command of "["; the "B" and "F" in
    // Fill_Tariff_Switch_Times are commands in their own right.
    constexpr const char* kTariffLetters[] = {"B", "F", "L", "P"};
    int n = 25;
    for (int t = 1; t <= 4; ++t)
        for (int m = 1; m <= 12; ++m)
            Fill(c.Params[n++], "E_nach_1_day_Mounth" + std::to_string(m) + "_Tarif_" + std::to_string(t),
                 "Показания " + std::to_string(t) + "-го тарифа на начало суток 1-го числа " +
                     kMonths[m - 1] + " месяца  (Вт·ч) (12 МЕСЯЧНЫЙ ЦИКЛ)",
                 "[", kTariffLetters[t - 1] + Two_Digits(m), "[", 14, true, kVtR8);
}

// Entries 99..114, sub-commands "R01" to "R16".
void Fill_Holidays(Catalogue& c) {
    for (int k = 1; k <= 16; ++k)
        Fill(c.Params[98 + k], "Prazdnichnii_Day_N_" + std::to_string(k),
             "Праздничный день N " + std::to_string(k) + " в формате число:месяц (кроме ПСЧ-3АРТ-07)", "]",
             "R" + Two_Digits(k), "]", 32, false, kVtBstr);
}

// Entries 115..402: 3 zones, 12 months and 8 day types make 288. The sub-command is day, zone,
// then two-digit month, an order that differs from the name's zone, month, day. Zone 2, March,
// Friday is entry 115 + 96 + 16 + 5 = 232 with "5203".
void Fill_Tariff_Zones(Catalogue& c) {
    // The running number relies on the nesting order: swapping two loops would give the same set
    // of entries under different numbers.
    int n = 115;
    for (int z = 1; z <= 3; ++z)
        for (int m = 1; m <= 12; ++m)
            for (int d = 0; d <= 7; ++d)
                Fill(c.Params[n++],
                     "Time_Tarif_Zone_N_" + std::to_string(z) + "_Month_N_" + std::to_string(m) + "_day_N_" +
                         std::to_string(d),
                     "время действия тарифной зоны N " + std::to_string(z) + " месяц " + kMonths[m - 1] +
                         " в " + kDayTypes[d] + " (начало чч:мм, длительность в минутах, тип тарифа)",
                     ">", std::to_string(d) + std::to_string(z) + Two_Digits(m), ">", 33, false, kVtBstr);
}

// Entries 403..594: 2 tariffs, 12 months and 8 day types make 192. Tariff 2, January, Sunday is
// entry 403 + 96 = 499 with command "F" and sub-command "001".
void Fill_Tariff_Switch_Times(Catalogue& c) {
    int n = 403;
    for (int t = 1; t <= 2; ++t) {
        // The tariff is carried by the command letter, so the sub-command holds only the day digit
        // and the month.
        const std::string command = t == 1 ? "B" : "F";
        for (int m = 1; m <= 12; ++m)
            for (int d = 0; d <= 7; ++d)
                Fill(c.Params[n++],
                     "Time_On_Tarif_N_" + std::to_string(t) + "_Month_N_" + std::to_string(m) + "_day_N_" +
                         std::to_string(d),
                     "время включения " + std::to_string(t) + " тарифа месяц " + kMonths[m - 1] + " в " +
                         kDayTypes[d],
                     command, std::to_string(d) + Two_Digits(m), command, 32, false, kVtBstr);
    }
}

// Group answers: positions 3..10 name the entries that receive answer values 1..8.
void Fill_Group_Links(Catalogue& c) {
    // Answer values 2..8 go to the entries of the same number. All seven entries 2..8 get the same
    // list, so whichever of them is asked for, the answer can be spread over the whole group.
    constexpr std::array<int32_t, 8> kPowerLinks = {0, 2, 3, 4, 5, 6, 7, 8};
    // Six values, for entries 9..14; -1 fills the two positions that have no entry to receive a
    // value.
    constexpr std::array<int32_t, 8> kCurrentVoltageLinks = {9, 10, 11, 12, 13, 14, -1, -1};
    // Writes eight links from position 3 on for each entry first..last, both ends included;
    // positions 0..2 stay as the blank entry has them.
    auto set_links = [&](int first, int last, const std::array<int32_t, 8>& links) {
        for (int n = first; n <= last; ++n)
            std::copy(links.begin(), links.end(), c.Params[n].SsilkiNaDrugie.begin() + 3);
    };
    set_links(2, 8, kPowerLinks);
    set_links(9, 14, kCurrentVoltageLinks);
}

// Gives seven entries a one-character Parametry; the others keep the blank one.
void Fill_Parametry(Catalogue& c) {
    constexpr std::pair<int, char> kCodes[] = {{1, 0},   {10, 34}, {11, 35}, {12, 17},
                                               {13, 18}, {14, 19}, {17, 64}};
    // The count-and-character constructor matters for entry 1: its code 0 becomes a string of
    // length one, whereas a C string would end at the zero and come out empty.
    for (const auto& [number, code] : kCodes)
        c.Params[number].Parametry = std::string(1, code);
}

}  // namespace

// Can be called again on a filled catalogue, for instance after the kW setting changes, because it
// starts by wiping every entry. That wipe has to stay first: later it would erase what the fillers
// wrote, and without it links and Parametry from an earlier build would remain.
void Build_Catalogue(Catalogue& c, bool P_S_Q_kVt) {
    // Every entry starts blank: type double, no latch mark, no links.
    c.Params.fill(TSET4TMParams{});
    c.P_S_Q_kVt = P_S_Q_kVt;
    Fill_Individual_Entries(c, P_S_Q_kVt);
    Fill_Day_Start_Energies(c);
    Fill_Monthly_Readings(c);
    Fill_Holidays(c);
    Fill_Tariff_Zones(c);
    Fill_Tariff_Switch_Times(c);
    Fill_Group_Links(c);
    Fill_Parametry(c);
}

}  // namespace trelmo
