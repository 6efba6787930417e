/*
 * Writes the meter selection form, the time of the readings and the table of parameters into a
 * page, straight from the tables it is given. The query string decides which meters appear, and
 * the same test serves the row estimate, the times and the rows, so they agree. Rows are numbered
 * across all shown meters and stop at a limit unless the query asks for everything. Encoded names
 * are kept per thread, and each page must announce itself to those stores before it takes a text
 * from them.
 */
#include "trelmo/web/data_section.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/datetime/ole_date.h"
#include "trelmo/model/table_bounds.h"
#include "trelmo/model/value_file.h"
#include "trelmo/web/encoded_texts.h"
#include "trelmo/web/page_text.h"
#include "trelmo/web/table_markup.h"
#include "trelmo/web/value_text.h"

namespace trelmo {
namespace {

// Enough for a row with the longest catalogue comment.
constexpr std::size_t kRowBytes = 256;
constexpr std::string_view kMeterQuery = "p_ti=";
constexpr std::string_view kAllQuery = "p_ti=all";

bool Query_Names(std::string_view query, const std::string& name) {
    // The query must be the prefix and the name with nothing after it: "p_ti=A1" selects neither
    // "A12" nor, with a further parameter appended, "A1".
    return query.size() == kMeterQuery.size() + name.size() && query.starts_with(kMeterQuery) &&
           query.substr(kMeterQuery.size()) == name;
}

bool Shown(std::string_view query, const TSET4TM& meter) {
    // An empty query shows the same meters as "p_ti=all", but stays subject to the row limit. A
    // name that no meter has shows no rows.
    return query.empty() || query == kAllQuery || Query_Names(query, meter.Name);
}

// Rows the table will hold.
std::size_t Row_Count(std::string_view query, const Tables& tables) {
    // Used only to reserve memory, so it must follow the selection and the limit of Data_Section
    // closely, though a wrong count would not change the page.
    std::size_t rows = 0;
    for (std::size_t m = 1; m <= MeterCount(tables); ++m) {
        if (Shown(query, tables.Meters[m]))
            rows += static_cast<std::size_t>(SelectedCount(tables.Meters[m]));
    }
    return query == kAllQuery ? rows : std::min<std::size_t>(rows, kFirstRowLeftOut - 1);
}

// The sign is tested before the cast, which would turn a negative number into a huge index. Null
// means the catalogue has no such parameter, and callers must allow for it.
const TSET4TMParams* Entry(const Catalogue& Params, int32_t p) {
    return p >= 0 && static_cast<std::size_t>(p) < Params.Params.size()
               ? &Params.Params[static_cast<std::size_t>(p)]
               : nullptr;
}

std::string Escaped(const std::string& utf8) {
    return Escaped_Cp1251(utf8);
}

// Each server thread keeps the encoded names and comments of the catalogue and of the meters.
struct PageTexts {
    EncodedTexts catalogue_names;
    EncodedTexts comments;
    EncodedTexts meter_names;
    EncodedTexts option_values;
};

PageTexts& Texts() {
    // One set per thread, so pages built at the same time need no lock. The reference stays valid
    // until the thread ends.
    thread_local PageTexts texts;
    return texts;
}

void New_Page(PageTexts& texts) {
    for (EncodedTexts* kept :
         {&texts.catalogue_names, &texts.comments, &texts.meter_names, &texts.option_values})
        kept->New_Page();
}

// The states of a value come by the thousand on a page of an unreachable meter: encoded once.
void Value_Cell(PageText& page, const CellValue& value) {
    // Initialised once for all threads and only read afterwards, so sharing them needs no lock.
    static const std::string no_data = Escaped_Cp1251(kNoData);
    static const std::string no_link = Escaped_Cp1251(kNoLink);
    switch (value.kind) {
        case CellValue::Kind::no_data:
            page.Encoded(no_data);
            break;
        case CellValue::Kind::no_link:
            page.Encoded(no_link);
            break;
        case CellValue::Kind::text:
            // A value of kind `text` must carry a non-null pointer.
            page.Text(*value.text);
            break;
        case CellValue::Kind::date:
            page.Text(platform::FormatDateTimeText(value.number));
            break;
        case CellValue::Kind::number:
            page.Encoded(Number_Text(value.number));
    }
}

const std::string& Display(std::size_t slot, const TSET4TM& meter) {
    // Falls back to Name when Rus_Name is empty. The slot is the key, so the form and the table
    // ask for the same kept text.
    return Texts().meter_names.Of(slot, meter.Rus_Name.empty() ? meter.Name : meter.Rus_Name, Escaped);
}

void Selection_Form(PageText& page, DataMode mode, std::string_view query, const Tables& tables) {
    page.Line(mode == DataMode::ti ? "<FORM ACTION=titek.php METHOD=GET>"
                                   : "<FORM ACTION=tstek.php METHOD=GET>");
    page.Line("<h7>Выберите счетчик</h7>");
    page.Line("<SELECT NAME=p_ti>");
    // When the query names an unknown meter, no option is marked, and a browser then shows the
    // first one, this "Все".
    page.Line(query.empty() || query == kAllQuery ? "<OPTION selected value = all>Все"
                                                  : "<OPTION value = all>Все");
    for (std::size_t m = 1; m <= MeterCount(tables); ++m) {
        const TSET4TM& meter = tables.Meters[m];
        page.Markup(Query_Names(query, meter.Name) ? "<OPTION selected value = " : "<OPTION value = ");
        // The value sent back is Name, since Query_Names compares with it; the operator sees the
        // display name.
        page.Encoded(Texts().option_values.Of(m, meter.Name, Option_Value))
            .Encoded(">")
            .Encoded(Display(m, meter));
        page.End_Line();
    }
    page.Line("</SELECT>");
    page.Line("<INPUT TYPE=SUBMIT VALUE=\"Отобразить данные!\">");
    page.Line("</FORM>");
}

// When the values of the shown meters were read: the time of each one's last polling pass, as the
// earliest and the latest of them.
void Poll_Times(PageText& page, std::string_view query, const Tables& tables) {
    // 0 stands for "no meter polled yet" in both variables, which is why `earliest` takes the
    // first time as it is instead of the minimum with 0.
    double earliest = 0;
    double latest = 0;
    for (std::size_t m = 1; m <= MeterCount(tables); ++m) {
        const TSET4TM& meter = tables.Meters[m];
        const auto tag = static_cast<std::size_t>(meter.date_opros_ch_Tag_OPC);
        // Meters without a tag or never polled are left out, so they can't drag the earliest time
        // down. Passes at 10:00 and 10:05 beside a meter never read give "10:00 – 10:05".
        if (!Shown(query, meter) || meter.date_opros_ch_Tag_OPC <= 0 || tag >= tables.Values.size() ||
            tables.Values[tag] <= kNeverPolled)
            continue;
        const double polled = tables.Values[tag];
        earliest = earliest == 0 ? polled : std::min(earliest, polled);
        latest = std::max(latest, polled);
    }
    page.Markup("<p class=\"as-of\">");
    if (latest == 0) {
        page.Markup("Значения ещё не прочитаны");
    } else {
        page.Markup("Значения прочитаны: ").Text(platform::FormatDateTimeText(earliest));
        // Compares the texts, not the numbers: two passes that differ by less than the format
        // shows appear as one time.
        if (platform::FormatDateTimeText(latest) != platform::FormatDateTimeText(earliest))
            page.Markup(" – ").Text(platform::FormatDateTimeText(latest));
    }
    page.Markup("</p>").End_Line();
}

}  // namespace

void Data_Section(PageText& page, DataMode mode, std::string_view query, const Tables& tables,
                  const Catalogue& Params) {
    PageTexts& texts = Texts();
    // Has to come before Selection_Form, which already takes names from the stores.
    New_Page(texts);
    Selection_Form(page, mode, query, tables);
    // The signals page shows no values.
    if (mode == DataMode::ti)
        Poll_Times(page, query, tables);
    Open_Table_Section(page);
    page.Line(
        mode == DataMode::ti
            ? "<tr><th>№</th><th>Счетчик</th><th>Параметр</th><th>Комментарий</th><th>Значение</th></tr>"
            : "<tr><th>№</th><th>Объект</th><th>Имя Сигнала</th><th>Значение</th></tr>");

    const bool all = query == kAllQuery;
    // Reserved in one go so the page doesn't regrow while rows are added; 100 rows ask for 25600
    // bytes.
    page.Reserve(Row_Count(query, tables) * kRowBytes);
    int32_t j = 0;
    bool left_out = false;
    for (std::size_t m = 1; m <= MeterCount(tables) && !left_out; ++m) {
        const TSET4TM& meter = tables.Meters[m];
        if (!Shown(query, meter))
            continue;
        // The reference is held over all rows of this meter. The loop below asks only the stores
        // of parameter names and comments, so nothing touches meter_names meanwhile.
        const std::string& display = Display(m, meter);
        for (int32_t k = 1; k <= SelectedCount(meter); ++k) {
            // Counted before the row is opened, so the last row written is kFirstRowLeftOut - 1,
            // the number Row_Count assumes. The flag also ends the loop over the meters, as break
            // leaves only the inner one.
            if (++j >= kFirstRowLeftOut && !all) {
                left_out = true;
                break;
            }
            // `k` counts from 1 and indexes two parallel arrays: the parameter's catalogue number
            // here and its tag number below.
            const int32_t p = meter.Numbers_Of_Params_Which_IN_Opros[static_cast<std::size_t>(k)];
            Open_Row(page, j);
            page.Encoded("<td>").Number(j).Encoded("</td><td>").Encoded(display).Encoded("</td><td>");
            const TSET4TMParams* entry = Entry(Params, p);
            if (entry != nullptr) {
                const auto slot = static_cast<std::size_t>(p);
                page.Encoded(texts.catalogue_names.Of(slot, entry->Name, Escaped)).Encoded("</td><td>");
                page.Encoded(texts.comments.Of(slot, entry->Comment, Escaped)).Encoded("</td><td>");
            } else {
                // A parameter unknown to the catalogue keeps its numbered row: this closes an
                // empty name cell, adds an empty comment and opens the value cell, which stays
                // empty because Cell_Value needs the entry.
                page.Encoded("</td><td></td><td>");
            }
            if (mode == DataMode::ti && entry != nullptr) {
                const int32_t t = meter.Num_Of_Tags_Which_IN_Opros[static_cast<std::size_t>(k)];
                Value_Cell(page, Cell_Value(tables, *entry, meter, t));
            }
            page.Encoded("</td></tr>\r\n");
        }
    }
    page.Line("</table>");
    // Offered for the empty query alone, the one whose selection "p_ti=all" repeats without the
    // limit.
    if (query.empty() && left_out)
        page.Line("<a href=\"titek.php?p_ti=all\" class=\"button\">Показать все данные</a>");
}

}  // namespace trelmo
