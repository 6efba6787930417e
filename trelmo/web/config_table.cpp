/*
 * Writes the header row and then one row per meter, numbered from 1. The cells are positional:
 * their order in the loop must follow the fifteen headings, so a new column needs a change in both
 * places.
 */
#include "trelmo/web/config_table.h"

#include <cstddef>

#include "trelmo/model/table_bounds.h"
#include "trelmo/web/table_markup.h"

namespace trelmo {
namespace {

void Cell(PageText& page, const std::string& text) {
    page.Encoded("<td>").Text(text).Encoded("</td>");
}

// Chosen for arithmetic fields; strings and literals such as "Запрет" take the overload above,
// since a pointer does not convert to a number.
void Cell(PageText& page, int64_t number) {
    page.Encoded("<td>").Number(number).Encoded("</td>");
}

}  // namespace

void Config_Table(PageText& page, const Tables& tables) {
    Open_Table_Section(page);
    page.Line(
        "<tr><th>№</th><th>Имя</th><th>Русское название</th><th>Адрес</th><th>Порт</th><th>Скорость</th>"
        "<th>Четность</th><th>Кu</th><th>Ki</th><th>Делитель E</th><th>Делитель I</th>"
        "<th>Делитель P, Q по фазам</th><th>Запрет автоматич. опроса</th><th>Номер телефона</th>"
        "<th>Строка инициализации</th></tr>");
    // Slot 0 is not used: meters run from 1 to MeterCount inclusive.
    for (std::size_t m = 1; m <= MeterCount(tables); ++m) {
        const TSET4TM& meter = tables.Meters[m];
        // The telephone data is a parallel table, joined to the meter only by the same index m.
        const TNomerTelefona& telephone = tables.Telefony[m];
        const auto number = static_cast<int32_t>(m);
        Open_Row(page, number);
        Cell(page, number);
        Cell(page, meter.Name);
        Cell(page, meter.Rus_Name);
        Cell(page, meter.Adress_SEB_2);
        Cell(page, meter.Port);
        Cell(page, meter.skorost);
        Cell(page, meter.parity);
        Cell(page, meter.Ku);
        Cell(page, meter.Ki);
        Cell(page, meter.Delitel_E);
        Cell(page, meter.Delitel_I);
        Cell(page, meter.Delitel_Pabc_Q);
        Cell(page, meter.Zapret_Avto_Opros ? "Запрет" : "Нет");
        Cell(page, telephone.NomerTelefona);
        Cell(page, telephone.Strokainicializacii);
        page.Encoded("</tr>").End_Line();
    }
    page.Line("</table>");
}

}  // namespace trelmo
