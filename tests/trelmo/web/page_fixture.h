#pragma once
// The small tables of the page tests: two meters with good, unread, text, date and unreachable
// values, a name that needs escaping in a text value, telephone data and M1's last poll time.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/datetime/ole_date.h"
#include "tests/trelmo/web/direct_source.h"
#include "tests/trelmo/web/meter_tables.h"

namespace testsupport {

struct PageFixture {
    PageFixture()
        : tables(Make_Tables({{"M1", {1, 9, 88, 82, 15}, "Ввод 1"}, {"M2", {12}}})),
          catalogue(Make_Catalogue()),
          source(tables, catalogue) {
        Set_Value(tables, 1, 1, 230.456);
        Set_Value(tables, 1, 2, 0, trelmo::kQualityNotRead);
        Set_Value(tables, 1, 3, 0);
        tables.StrValues[static_cast<std::size_t>(tables.Meters[1].Num_Of_Tags_Which_IN_Opros[3])] =
            "ВКЛ <1> & \"2\"";
        Set_Value(tables, 1, 4, *platform::EncodeDateTime({2025, 3, 5, 14, 7, 9, 0}));
        Set_Value(tables, 1, 5, 50);
        Set_Value(tables, 2, 1, 0, trelmo::kQualityBad);
        tables.Values[static_cast<std::size_t>(tables.Meters[2].Alarm_Tag_OPC)] = 1;
        // M1 was last polled at 14:07:12; M2 never got through.
        tables.Values[static_cast<std::size_t>(tables.Meters[1].date_opros_ch_Tag_OPC)] =
            *platform::EncodeDateTime({2025, 3, 5, 14, 7, 12, 0});

        trelmo::TSET4TM& m1 = tables.Meters[1];
        m1.Adress_SEB_2 = "001";
        m1.Port = "10.0.0.5";
        m1.skorost = 9600;
        m1.parity = "E";
        m1.Ki = 40;
        trelmo::TSET4TM& m2 = tables.Meters[2];
        m2.Adress_SEB_2 = "  2";
        m2.Port = "\\\\.\\COM3";
        m2.skorost = 19200;
        m2.Zapret_Avto_Opros = true;
        tables.Telefony[2].NomerTelefona = "+79001234567";
        tables.Telefony[2].Strokainicializacii = "AT&C1";
    }

    trelmo::Tables tables;
    trelmo::Catalogue catalogue;
    DirectSource source;
};

// The fixture file of a golden page.
inline std::filesystem::path Golden_File(const std::string& name) {
    const char* root = std::getenv("TRELMO_SOURCE_DIR");
    return std::filesystem::path(root != nullptr ? root : ".") / "tests/trelmo/web/fixtures" / name;
}

}  // namespace testsupport
