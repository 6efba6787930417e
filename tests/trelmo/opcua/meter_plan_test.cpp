/*
 * Checks how meter tables and the catalogue become plans of named, typed tags, and when two tag
 * plans count as the same variable. Units are cut from the catalogue text, and plans appear only
 * once Assign_Tag_Numbers has run on the filled tables.
 */
#include "trelmo/opcua/meter_plan.h"

#include <gtest/gtest.h>

#include "trelmo/model/tag_numbers.h"

namespace trelmo {
namespace {

TEST(MeterPlan, UnitsComeFromTheParenthesesOfTheCatalogueText) {
    // With two groups in parentheses the first gives the units, as in the second case, where the
    // device name is ignored. Parentheses alone are not enough: the remark about an excluded
    // device yields an empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"Мощность активная по сумме фаз (кВт)", "кВт"},
        {"Мощность активная по фазе А (кВт) (ПСЧ-3АРТххххххх)", "кВт"},
        {"Напряжение фазы А (В) (ПСЧ-3АРТххххххх)", "В"},
        {"суммарная потребленная энергия по 1 тарифу (Вт·ч)", "Вт·ч"},
        {"Частота сети", ""},
        {"Праздничный день N 1 в формате число:месяц (кроме ПСЧ-3АРТ-07)", ""},
        {"Связь со счётчиком. 1 - нет связи.", ""},
    };
    for (const auto& [text, units] : cases)
        EXPECT_EQ(Units_Of(text), units) << text;
}

TEST(MeterPlan, OneObjectPerMeterWithTheDaTreesTags) {
    Catalogue catalogue;
    Build_Catalogue(catalogue, true);
    Tables tables;
    tables.Resize_Meters(2);
    tables.Meters[1].Name = "North";
    tables.Meters[1].Kol_Params = 2;
    tables.Meters[1].Numbers_Of_Params_Which_IN_Opros.Set(1, 1);   // Psum
    tables.Meters[1].Numbers_Of_Params_Which_IN_Opros.Set(2, 15);  // F
    tables.Meters[2].Name = "";                                    // named by its slot, as in the DA tree
    // Both meters are already in the tables here; only their tag numbers are lacking.
    EXPECT_TRUE(Plan_Meters(tables, catalogue).empty()) << "no tag numbers before polling starts";

    Assign_Tag_Numbers(tables);
    const std::vector<MeterPlan> plans = Plan_Meters(tables, catalogue);
    ASSERT_EQ(plans.size(), 2u);
    EXPECT_EQ(plans[0].name, "North");
    EXPECT_EQ(plans[1].name, "Seb2");
    const std::vector<TagPlan>& tags = plans[0].tags;
    // Two polled parameters plus Alarm, Opros_DEV and Date_Last_opros make five. The assertion
    // stops the test before the indexing below could run past the end.
    ASSERT_EQ(tags.size(), 5u);
    const char* names[] = {"Alarm", "Psum", "F", "Opros_DEV", "Date_Last_opros"};
    const uint16_t types[] = {kVtBool, kVtR8, kVtR8, kVtBool, kVtDate};
    for (std::size_t i = 0; i < tags.size(); ++i) {
        EXPECT_EQ(tags[i].name, names[i]);
        EXPECT_EQ(tags[i].type, types[i]) << names[i];
        // Index 3 is Opros_DEV, the one tag a client may write.
        EXPECT_EQ(tags[i].writable, i == 3) << names[i];
    }
    EXPECT_EQ(tags[0].tag, tables.Meters[1].Alarm_Tag_OPC);
    // The plan counts from 0 and the meter's list from 1; Alarm takes plan index 0, so the first
    // parameter has index 1 in both.
    EXPECT_EQ(tags[1].tag, tables.Meters[1].Num_Of_Tags_Which_IN_Opros[1]);
    EXPECT_EQ(tags[3].tag, tables.Meters[1].opros_ch_Tag_OPC);
    EXPECT_EQ(tags[4].tag, tables.Meters[1].date_opros_ch_Tag_OPC);
    EXPECT_EQ(tags[1].units, "кВт");
    EXPECT_EQ(tags[1].description, catalogue[1].Comment);
    EXPECT_EQ(tags[2].units, "");
}

TEST(MeterPlan, AVariableStaysAlikeWhenOnlyItsTagNumberMoved) {
    // Type and writable keep their defaults, so the last cases rely on those differing from
    // kVtBstr and true.
    TagPlan shown;
    shown.tag = 7;
    shown.name = "Psum";
    shown.description = "Мощность (кВт)";
    shown.units = "кВт";
    const std::pair<const char*, void (*)(TagPlan&)> cases[] = {
        {"renumbered", [](TagPlan& t) { t.tag = 9; }},
        {"renamed", [](TagPlan& t) { t.name = "Qsum"; }},
        {"described anew", [](TagPlan& t) { t.description = "Мощность (Вт)"; }},
        {"retyped", [](TagPlan& t) { t.type = kVtBstr; }},
        {"writable", [](TagPlan& t) { t.writable = true; }},
        {"other units", [](TagPlan& t) { t.units = "Вт"; }},
    };
    for (const auto& [what, change] : cases) {
        // Each case starts from a fresh copy, so exactly one field differs at a time.
        TagPlan now = shown;
        change(now);
        // Only the moved tag number may leave the two alike. The std::string makes this a
        // comparison of text, not of pointers.
        EXPECT_EQ(Shown_Alike(shown, now), std::string(what) == "renumbered") << what;
    }
}

}  // namespace
}  // namespace trelmo
