/*
 * Builds the parameter catalogue and compares chosen entries with literal names, command codes,
 * answer types and links. The tests get their catalogue from the fixture, which runs
 * Build_Catalogue once on a new object, and then read it by entry number. Long runs of similar
 * entries are checked at their first and last numbers, so a shifted start or a missing row shows
 * at an edge.
 */
#include "trelmo/model/catalogue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <string>

namespace trelmo {
namespace {

using ::testing::ElementsAre;

class CatalogueTest : public ::testing::Test {
  protected:
    // The table is large; keep it off the stack.
    std::unique_ptr<Catalogue> Build(bool P_S_Q_kVt) {
        auto c = std::make_unique<Catalogue>();
        Build_Catalogue(*c, P_S_Q_kVt);
        return c;
    }
    // Group links at positions 3..10.
    static std::array<int32_t, 8> Links(const TSET4TMParams& e) {
        // The copy fits because SsilkiNaDrugie has 11 elements and 11 - 3 = 8. If that array
        // grows, links must grow with it, or std::copy writes past its end.
        std::array<int32_t, 8> links{};
        std::copy(e.SsilkiNaDrugie.begin() + 3, e.SsilkiNaDrugie.end(), links.begin());
        return links;
    }
};

TEST_F(CatalogueTest, PowerDescriptionsFollowTheUnitSetting) {
    auto kw = Build(true);
    EXPECT_EQ((*kw)[1].Comment, "Мощность активная по сумме фаз (кВт)");
    EXPECT_EQ((*kw)[8].Comment, "Мощность реактивная по фазе C (кВАр) (ПСЧ-3АРТххххххх)");
    EXPECT_TRUE(kw->P_S_Q_kVt);

    // The same entries are read under the other setting: entry 1 now ends in (Вт) instead of
    // (кВт), while entry 81 must keep its кВт.
    auto w = Build(false);
    EXPECT_EQ((*w)[1].Comment, "Мощность активная по сумме фаз (Вт)");
    EXPECT_EQ((*w)[2].Comment, "Мощность активная по фазе А (Вт) (ПСЧ-3АРТххххххх)");
    EXPECT_EQ((*w)[8].Comment, "Мощность реактивная по фазе C (ВАр) (ПСЧ-3АРТххххххх)");
    // Only entries 1..8 carry a unit variant.
    EXPECT_EQ((*w)[81].Comment, "установленный лимит мощности (кВт)");
    EXPECT_FALSE(w->P_S_Q_kVt);
}

TEST_F(CatalogueTest, IndividualEntries) {
    auto c = Build(true);
    const TSET4TMParams& alarm = (*c)[0];
    EXPECT_EQ(alarm.Name, "Alarm");
    EXPECT_EQ(alarm.Comment, "Связь со счётчиком. 1 - нет связи.");
    EXPECT_EQ(alarm.vtDataType, kVtBool);

    const TSET4TMParams& psum = (*c)[1];
    // The two fields are compared joined, so this fixes their concatenation and not where it is
    // split. The expected echo is the M alone.
    EXPECT_EQ(psum.KodKomandi + psum.Simvol_podKomandi, "=M");
    EXPECT_EQ(psum.Komand_in_answer, "M");
    EXPECT_EQ(psum.TypeAnswer, 10);
    EXPECT_EQ(psum.TypeParamPQS, 1);
    EXPECT_TRUE(psum.Can_Be_Zach);

    EXPECT_EQ((*c)[5].TypeParamPQS, 2);
    EXPECT_EQ((*c)[15].KodKomandi, "1F");
    EXPECT_EQ((*c)[15].TypeAnswer, 11);

    const TSET4TMParams& switch_on = (*c)[83];
    EXPECT_EQ(switch_on.KodKomandi, "\\");
    EXPECT_EQ(switch_on.Komand_in_answer, "\\");
    EXPECT_EQ(switch_on.Simvol_podKomandi, "P");
    EXPECT_EQ(switch_on.vtDataType, kVtDate);
    EXPECT_FALSE(switch_on.Can_Be_Zach);

    EXPECT_EQ((*c)[87].Comment,
              "разрешение автоматического перехода (1 - разрешено) с \"летнего\" времени на \"зимнее\" и с "
              "\"зимнего\" на \"летнее\"");
    EXPECT_EQ((*c)[88].vtDataType, kVtBstr);
    EXPECT_EQ((*c)[88].TypeAnswer, 35);
    EXPECT_EQ((*c)[91].Comment,
              "Вывод на индикатор показание основной всего. разрешить (1 - True) или запретить (0 - False)");
    // The trailing space is part of the text, as it is for entry 98 below; trimming either one
    // breaks the comparison.
    EXPECT_EQ((*c)[95].Comment.back(), ' ');
    EXPECT_EQ((*c)[98].Comment,
              "Разрешение однотарифного режима работы электросчетчика по 4 тарифу. разрешить (1 - True) или "
              "запретить (0- False) ");
    EXPECT_EQ((*c)[98].KodKomandi, "_");
    EXPECT_EQ((*c)[20].Comment,
              "Потребленная энергия по 2 тарифу с учетом превышения лимита мощности (Вт·ч)");
}

TEST_F(CatalogueTest, AnswersOfEnergiesAndTheClockAreAcceptedWithAnyEcho) {
    auto c = Build(true);
    // Empty means that no particular echo is required, unlike entry 1, which expects M.
    for (int n : {17, 18, 19, 20, 21, 22, 23, 24, 82})
        EXPECT_EQ((*c)[n].Komand_in_answer, "") << n;
    EXPECT_EQ((*c)[82].Simvol_podKomandi, "D");
    EXPECT_EQ((*c)[82].KodKomandi, "");
}

TEST_F(CatalogueTest, DayStartEnergies) {
    auto c = Build(true);
    // The first digit of the code is 1 for the previous day and 0 for the other set, and the
    // second is the tariff minus one: tariff 1 of the previous day gives 10, entry 80 with tariff
    // 4 gives 03.
    EXPECT_EQ((*c)[73].Name, "E_day_begin_before_Tarif_1");
    EXPECT_EQ((*c)[73].Simvol_podKomandi, "10");
    EXPECT_EQ((*c)[76].Comment, "Накопленной энергия по тарифу 4 на начало предыдущих суток (Вт·ч)");
    EXPECT_EQ((*c)[80].Name, "E_day_begin_Tarif_4");
    EXPECT_EQ((*c)[80].Simvol_podKomandi, "03");
    EXPECT_EQ((*c)[80].TypeAnswer, 15);
}

TEST_F(CatalogueTest, MonthlyReadings) {
    auto c = Build(true);
    // Entries 37 to 72 are 36 rows, which is 12 months by tariffs 2 to 4. The code is a letter for
    // the tariff, F for 2 and P for 4, then the month in two digits.
    const TSET4TMParams& e37 = (*c)[37];
    EXPECT_EQ(e37.Name, "E_nach_1_day_Mounth1_Tarif_2");
    EXPECT_EQ(e37.Simvol_podKomandi, "F01");
    EXPECT_EQ(e37.Comment,
              "Показания 2-го тарифа на начало суток 1-го числа январь месяца  (Вт·ч) (12 МЕСЯЧНЫЙ ЦИКЛ)");
    EXPECT_EQ(e37.KodKomandi, "[");
    EXPECT_EQ(e37.Komand_in_answer, "[");
    EXPECT_EQ(e37.TypeAnswer, 14);
    EXPECT_TRUE(e37.Can_Be_Zach);
    EXPECT_EQ((*c)[72].Name, "E_nach_1_day_Mounth12_Tarif_4");
    EXPECT_EQ((*c)[72].Simvol_podKomandi, "P12");
}

TEST_F(CatalogueTest, Holidays) {
    auto c = Build(true);
    EXPECT_EQ((*c)[99].Name, "Prazdnichnii_Day_N_1");
    EXPECT_EQ((*c)[99].Simvol_podKomandi, "R01");
    // Sixteen holidays starting at 99 put the last at 99 + 15 = 114.
    const TSET4TMParams& last = (*c)[114];
    EXPECT_EQ(last.Name, "Prazdnichnii_Day_N_16");
    EXPECT_EQ(last.Comment, "Праздничный день N 16 в формате число:месяц (кроме ПСЧ-3АРТ-07)");
    EXPECT_EQ(last.KodKomandi + last.Simvol_podKomandi, "]R16");
    EXPECT_EQ(last.TypeAnswer, 32);
    EXPECT_EQ(last.vtDataType, kVtBstr);
}

TEST_F(CatalogueTest, TariffZones) {
    auto c = Build(true);
    EXPECT_EQ((*c)[115].Name, "Time_Tarif_Zone_N_1_Month_N_1_day_N_0");
    EXPECT_EQ((*c)[115].Simvol_podKomandi, "0101");
    // 3 zones by 12 months by 8 day kinds make 288 entries, so the last is 115 + 287 = 402. The
    // code is day, zone, then two-digit month: 7, 3 and 12 give 7312.
    const TSET4TMParams& last = (*c)[402];
    EXPECT_EQ(last.Name, "Time_Tarif_Zone_N_3_Month_N_12_day_N_7");
    EXPECT_EQ(last.Simvol_podKomandi, "7312");
    EXPECT_EQ(last.Comment,
              "время действия тарифной зоны N 3 месяц декабрь в праздник (начало чч:мм, длительность в "
              "минутах, тип тарифа)");
    EXPECT_EQ(last.KodKomandi, ">");
    EXPECT_EQ(last.TypeAnswer, 33);
}

TEST_F(CatalogueTest, TariffSwitchTimes) {
    auto c = Build(true);
    EXPECT_EQ((*c)[403].Name, "Time_On_Tarif_N_1_Month_N_1_day_N_0");
    EXPECT_EQ((*c)[403].KodKomandi, "B");
    EXPECT_EQ((*c)[403].Simvol_podKomandi, "001");
    EXPECT_EQ((*c)[403].Comment, "время включения 1 тарифа месяц январь в воскресенье");
    // 2 tariffs by 12 months by 8 day kinds make 192 entries, 403 to 594. The subcommand holds
    // only day and month; the tariff is chosen by KodKomandi, B or F.
    const TSET4TMParams& last = (*c)[594];
    EXPECT_EQ(last.Name, "Time_On_Tarif_N_2_Month_N_12_day_N_7");
    EXPECT_EQ(last.KodKomandi, "F");
    EXPECT_EQ(last.Komand_in_answer, "F");
    EXPECT_EQ(last.Simvol_podKomandi, "712");
    EXPECT_EQ(last.TypeAnswer, 32);
}

TEST_F(CatalogueTest, GroupLinks) {
    auto c = Build(true);
    for (int n = 2; n <= 8; ++n)
        EXPECT_THAT(Links((*c)[n]), ElementsAre(0, 2, 3, 4, 5, 6, 7, 8)) << n;
    // Members of a group hold the same list, their own number included. Six links leave two of the
    // eight positions over, and those are -1.
    for (int n = 9; n <= 14; ++n)
        EXPECT_THAT(Links((*c)[n]), ElementsAre(9, 10, 11, 12, 13, 14, -1, -1)) << n;
    // Entries without a group have 0 in all 11 positions, not -1.
    const std::array<int32_t, 11> none{};
    for (int n : {0, 1, 15, 402, 594})
        EXPECT_EQ((*c)[n].SsilkiNaDrugie, none) << n;
}

TEST_F(CatalogueTest, ParametryCodes) {
    auto c = Build(true);
    // One zero byte is not the same as the empty string of entry 2. A plain "\0" literal would
    // convert to an empty std::string, so the length is given.
    EXPECT_EQ((*c)[1].Parametry, std::string(1, '\0'));
    EXPECT_EQ((*c)[10].Parametry, "\"");
    EXPECT_EQ((*c)[11].Parametry, "#");
    EXPECT_EQ((*c)[12].Parametry, "\x11");
    EXPECT_EQ((*c)[13].Parametry, "\x12");
    EXPECT_EQ((*c)[14].Parametry, "\x13");
    EXPECT_EQ((*c)[17].Parametry, "@");
    EXPECT_EQ((*c)[2].Parametry, "");
}

TEST_F(CatalogueTest, EveryEntryIsNamedOnceAndTheRestStayEmpty) {
    auto c = Build(true);
    std::set<std::string> names;
    for (int n = 0; n < kCatalogueEntries; ++n) {
        EXPECT_FALSE((*c)[n].Name.empty()) << n;
        EXPECT_TRUE(names.insert((*c)[n].Name).second) << (*c)[n].Name;
    }
    EXPECT_EQ(OprosChParam, 596);
    EXPECT_EQ(DateOprosChParam, 597);
    for (int n = kCatalogueEntries; n <= kMaxParams; ++n)
        EXPECT_TRUE((*c)[n].Name.empty()) << n;
}

TEST_F(CatalogueTest, RebuildingResetsLeftovers) {
    auto c = Build(true);
    // Dirties a spare entry and entry 1 with values that a second build must clear, even where it
    // has nothing of its own to store.
    TSET4TMParams& spare = c->Params[600];
    spare.vtDataType = kVtBstr;
    spare.Can_Be_Zach = true;
    spare.SsilkiNaDrugie[3] = 5;
    c->Params[1].SsilkiNaDrugie[3] = 7;
    Build_Catalogue(*c, false);
    EXPECT_EQ((*c)[600].vtDataType, kVtR8);
    EXPECT_FALSE((*c)[600].Can_Be_Zach);
    EXPECT_EQ((*c)[600].SsilkiNaDrugie[3], 0);
    EXPECT_EQ((*c)[1].SsilkiNaDrugie[3], 0);
    EXPECT_EQ((*c)[1].Comment, "Мощность активная по сумме фаз (Вт)");
}

}  // namespace
}  // namespace trelmo
