/*
 * Requests the generated web pages from the handler, without a network, and compares their HTML
 * with the expected text; the wording of single values is checked by calling Value_Text directly.
 * Tables and a catalogue are built in memory and reach the handler through a source object. Page
 * turns each answer from CP1251 into UTF-8, so the literals here can be compared with it, and Rows
 * counts the data rows. The query, row limit and value rules are tables of cases run through one
 * test body each.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <regex>
#include <string>

#include "platform/codepage/cp1251.h"
#include "tests/trelmo/web/page_fixture.h"
#include "trelmo/model/table_bounds.h"
#include "trelmo/web/request_handler.h"
#include "trelmo/web/value_text.h"

namespace trelmo {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testsupport::Make_Tables;

// The site folder does not exist, so no file on disk can stand in for a generated page and the
// content has to come from the tables.
std::string Page(const TablesSource& source, std::string_view document, std::string_view query = {}) {
    return platform::Cp1251ToUtf8(Handle_Request(document, query, WebSite{"/nonexistent", source}).Content());
}

// Counts occurrences that do not overlap, moving on by the length of the part: "aa" is found twice
// in "aaaa". The part must not be empty, as the search would then never advance.
int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Data rows carry a class attribute and are told from the table's heading row by it, so a change
// to the row markup has to be followed here.
int Rows(const std::string& page) {
    return Count(page, "<tr class=");
}

struct QueryCase {
    const char* query;
    const char* selected;  // the option line marked selected; empty for none
    int rows;
};

// GoogleTest finds this through the type's namespace, so it has to stay beside the struct; a
// failing case is then printed by its query and not as raw bytes.
void PrintTo(const QueryCase& c, std::ostream* out) {
    *out << "query \"" << c.query << "\"";
}

class QueryTest : public ::testing::TestWithParam<QueryCase> {
  protected:
    testsupport::PageFixture fixture;
};

TEST_P(QueryTest, SelectsMetersByTheRawQuery) {
    const QueryCase& c = GetParam();
    const std::string page = Page(fixture.source, "/titek.php", c.query);
    EXPECT_EQ(Rows(page), c.rows);
    // A query that matches nothing marks no option at all, not even the one for all meters.
    if (*c.selected != '\0') {
        // The line end is part of the search, so the option's text must stop there: a label that
        // merely begins with the expected one does not pass.
        EXPECT_THAT(page, HasSubstr(std::string(c.selected) + "\r\n"));
        EXPECT_EQ(Count(page, "<OPTION selected"), 1);
    } else {
        EXPECT_EQ(Count(page, "<OPTION selected"), 0);
    }
}

// M1 gives five rows and M2 one, hence six for an empty query or "all". The query is compared as
// it arrives, undecoded, so an encoded M1 selects nothing.
INSTANTIATE_TEST_SUITE_P(
    Queries, QueryTest,
    ::testing::Values(QueryCase{"", "<OPTION selected value = all>Все", 6},
                      QueryCase{"p_ti=all", "<OPTION selected value = all>Все", 6},
                      QueryCase{"p_ti=M1", "<OPTION selected value = M1>Ввод 1", 5},
                      QueryCase{"p_ti=M2", "<OPTION selected value = M2>M2", 1},
                      // Nothing else matches: other keys, more fields, other case, decoded forms.
                      QueryCase{"x=1", "", 0}, QueryCase{"p_ti=M1&x=1", "", 0}, QueryCase{"p_ti=m1", "", 0},
                      QueryCase{"p_ti=%4D1", "", 0}, QueryCase{"P_TI=ALL", "", 0}));

TEST(DataPageTest, NamesWithBlanksOrCyrillicNeverMatchTheirEncodedQuery) {
    Tables tables = Make_Tables({{"Ввод 3", {1}}});
    const Catalogue catalogue = testsupport::Make_Catalogue();
    const testsupport::DirectSource source(tables, catalogue);
    // The same name encoded three ways: CP1251 with a plus for the blank, UTF-8 with %20, and
    // CP1251 with %20. The query is not decoded, so none equals the name in the tables.
    for (const char* query :
         {"p_ti=%C2%E2%EE%E4+3", "p_ti=%D0%92%D0%B2%D0%BE%D0%B4%203", "p_ti=%C2%E2%EE%E4%203"})
        EXPECT_EQ(Rows(Page(source, "/titek.php", query)), 0) << query;
}

TEST(DataPageTest, RootAndTitekAreTheSamePage) {
    testsupport::PageFixture fixture;
    EXPECT_EQ(Page(fixture.source, "/"), Page(fixture.source, "/titek.php"));
}

TEST(DataPageTest, OnlyExactPathsAreGenerated) {
    testsupport::PageFixture fixture;
    // Other case, a trailing slash or a doubled one makes a different path. With no folder to
    // serve files from either, the answer has to be empty.
    for (const char* path : {"/TITEK.PHP", "/titek.php/", "/config.PHP", "/alarm.php", "//", "/index.php"}) {
        const WebAnswer answer = Handle_Request(path, "", WebSite{"/nonexistent", fixture.source});
        EXPECT_TRUE(answer.Content().empty()) << path;
    }
}

TEST(DataPageTest, ConfigPageHasNoTitleAndMarksItsMenuEntry) {
    testsupport::PageFixture fixture;
    const std::string page = Page(fixture.source, "/config.php");
    EXPECT_THAT(page, Not(HasSubstr("<title>")));
    EXPECT_THAT(page, HasSubstr("<li><a class=\"current\" href=\"config.php\">Конфигурация</a></li>"));
    // The signals page marks no entry as current, so the marking belongs to the configuration page
    // and is not common to all pages.
    EXPECT_THAT(Page(fixture.source, "/tstek.php"), Not(HasSubstr("class=\"current\"")));
}

TEST(DataPageTest, SignalsPageLeavesTheValueCellEmpty) {
    testsupport::PageFixture fixture;
    const std::string page = Page(fixture.source, "/tstek.php");
    EXPECT_THAT(page, HasSubstr("<tr class=\"even\" ><td>1</td><td>Ввод 1</td><td>Psum</td>"));
    EXPECT_THAT(page, HasSubstr("</td><td></td></tr>\r\n"));
    EXPECT_THAT(page, Not(HasSubstr("230.46")));
    // The filter form submits to the page it stands on, so choosing a meter does not lead away to
    // the value page.
    EXPECT_THAT(page, HasSubstr("<FORM ACTION=tstek.php METHOD=GET>"));
}

TEST(DataPageTest, TheValuePageSaysWhenTheShownMetersWereLastPolled) {
    testsupport::PageFixture fixture;
    // A meter holds the number of the tag that keeps its poll time, and the time itself is in
    // Values under that number. Returning a reference lets the test set it, and the next page
    // request sees the change.
    const auto poll_time = [&](std::size_t slot) -> double& {
        return fixture.tables
            .Values[static_cast<std::size_t>(fixture.tables.Meters[slot].date_opros_ch_Tag_OPC)];
    };
    const std::string m1 = "<p class=\"as-of\">Значения прочитаны: 05.03.2025 14:07:12</p>";
    // M2 has not been polled yet, but the page of all meters still shows the time of M1 alone;
    // meters without a time are left out of the line.
    EXPECT_THAT(Page(fixture.source, "/titek.php"), HasSubstr(m1));
    EXPECT_THAT(Page(fixture.source, "/titek.php", "p_ti=M2"),
                HasSubstr("<p class=\"as-of\">Значения ещё не прочитаны</p>"));
    EXPECT_THAT(Page(fixture.source, "/tstek.php"), Not(HasSubstr("as-of")));

    // With both meters polled at different times the line becomes a range from the earliest to the
    // latest, 14:07:12 to 14:09:00, while a page for one meter keeps its single time.
    poll_time(2) = *platform::EncodeDateTime({2025, 3, 5, 14, 9, 0, 0});
    EXPECT_THAT(Page(fixture.source, "/titek.php", "p_ti=all"),
                HasSubstr("Значения прочитаны: 05.03.2025 14:07:12 – 05.03.2025 14:09:00</p>"));
    EXPECT_THAT(Page(fixture.source, "/titek.php", "p_ti=M1"), HasSubstr(m1));
    // A time at or before mid-April 1900 was never set.
    poll_time(1) = 100;
    // The value counts days from 30.12.1899, so 100 is 09.04.1900. That lies under the limit and
    // is treated as never polled, although it is not zero.
    EXPECT_THAT(Page(fixture.source, "/titek.php", "p_ti=M1"), HasSubstr("Значения ещё не прочитаны"));
}

// A meter with `first` parameters and one with `second`, all "Psum".
Tables Big_Tables(int first, int second) {
    // Repeating parameter 1 makes the number of rows equal to the number asked for; a count of 0
    // gives a meter that is listed but adds no rows.
    return Make_Tables({{"BIG", std::vector<int32_t>(static_cast<std::size_t>(first), 1)},
                        {"MORE", std::vector<int32_t>(static_cast<std::size_t>(second), 1)}});
}

struct LimitCase {
    int first;
    int second;
    const char* query;
    int rows;
    bool link;
};

void PrintTo(const LimitCase& c, std::ostream* out) {
    *out << c.first << "+" << c.second << " rows, query \"" << c.query << "\"";
}

class RowLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(RowLimitTest, StopsBeforeRow320UnlessAllAreAskedFor) {
    const LimitCase& c = GetParam();
    const Tables tables = Big_Tables(c.first, c.second);
    const Catalogue catalogue = testsupport::Make_Catalogue();
    const std::string page = Page(testsupport::DirectSource(tables, catalogue), "/titek.php", c.query);
    EXPECT_EQ(Rows(page), c.rows);
    // The closing table tag is included, so the link must follow directly after the table and not
    // just appear somewhere on the page.
    const std::string link =
        "</table>\r\n<a href=\"titek.php?p_ti=all\" class=\"button\">Показать все данные</a>\r\n";
    EXPECT_EQ(page.find(link) != std::string::npos, c.link);
    // Rows are numbered across meters, so the last number must equal the count. Together with the
    // check below that the next number is absent, this shows where the page stopped.
    if (c.rows > 0) {
        EXPECT_THAT(page, HasSubstr("<td>" + std::to_string(c.rows) + "</td>"));
    }
    EXPECT_THAT(page, Not(HasSubstr("<td>" + std::to_string(c.rows + 1) + "</td>")));
}

// Up to 319 rows fit. 200 + 119 is shown whole without a link, while 200 + 120 is cut inside the
// second meter and offers it. Asking for all lifts the limit, so 700 + 700 gives 1400 rows.
INSTANTIATE_TEST_SUITE_P(
    Limits, RowLimitTest,
    ::testing::Values(LimitCase{320, 0, "", 319, true}, LimitCase{319, 0, "", 319, false},
                      LimitCase{200, 120, "", 319, true}, LimitCase{200, 119, "", 319, false},
                      LimitCase{320, 0, "p_ti=all", 320, false}, LimitCase{700, 700, "p_ti=all", 1400, false},
                      // Only the unfiltered page offers the link.
                      LimitCase{320, 0, "p_ti=BIG", 319, false},
                      LimitCase{200, 400, "p_ti=MORE", 319, false}));

TEST(DataPageTest, RowClassesAlternateFromEvenOnRowOne) {
    const Tables tables = Big_Tables(3, 0);
    const Catalogue catalogue = testsupport::Make_Catalogue();
    const std::string page = Page(testsupport::DirectSource(tables, catalogue), "/titek.php");
    // The class follows the position counted from 0, not the number shown: row 1 is "even" and row
    // 2 "odd".
    EXPECT_THAT(page, HasSubstr("<tr class=\"even\" ><td>1</td>"));
    EXPECT_THAT(page, HasSubstr("<tr class=\"odd\" ><td>2</td>"));
    EXPECT_THAT(page, HasSubstr("<tr class=\"even\" ><td>3</td>"));
}

TEST(DataPageTest, TableTextsCannotBecomeMarkup) {
    // Markup is placed in three kinds of text that reach the page: the meter's name, its display
    // name and, below, a parameter's text value.
    Tables tables =
        Make_Tables({{"x onmouseover=alert(1)", {88}, "<script>alert(1)</script>"}, {"a\"b", {88}}});
    tables.StrValues[static_cast<std::size_t>(tables.Meters[1].Num_Of_Tags_Which_IN_Opros[1])] =
        "</td><img src=x>";
    const Catalogue catalogue = testsupport::Make_Catalogue();
    const std::string page = Page(testsupport::DirectSource(tables, catalogue), "/titek.php");
    EXPECT_THAT(page, Not(HasSubstr("<script>")));
    EXPECT_THAT(page, Not(HasSubstr("<img")));
    EXPECT_THAT(page, HasSubstr("&lt;/td&gt;&lt;img src=x&gt;"));
    // The name contains a blank, so the attribute value has to be quoted; unquoted, it would end
    // at the blank and the rest would be read as another attribute. Simple names such as M1 are
    // written without quotes.
    EXPECT_THAT(
        page,
        HasSubstr("<OPTION value = \"x onmouseover=alert(1)\">&lt;script&gt;alert(1)&lt;/script&gt;\r\n"));
    // A meter without a display name shows its own name as the option's text, so the quote must be
    // escaped in both places.
    EXPECT_THAT(page, HasSubstr("<OPTION value = \"a&quot;b\">a&quot;b\r\n"));
    const std::string config = Page(testsupport::DirectSource(tables, catalogue), "/config.php");
    EXPECT_THAT(config, Not(HasSubstr("<script>")));
}

struct ValueCase {
    uint16_t vtDataType;
    double value;
    int32_t quality;
    double alarm;
    const char* text;
};

void PrintTo(const ValueCase& c, std::ostream* out) {
    *out << "type " << c.vtDataType << " value " << c.value << " quality " << c.quality << " alarm "
         << c.alarm;
}

class ValueTextTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueTextTest, ShowsTheValueOrWhyThereIsNone) {
    const ValueCase& c = GetParam();
    Tables tables = Make_Tables({{"M1", {1}}});
    const int32_t t = tables.Meters[1].Num_Of_Tags_Which_IN_Opros[1];
    testsupport::Set_Value(tables, 1, 1, c.value, c.quality);
    // The text is set for every case, whatever the type, so the numeric and date cases also show
    // that it is ignored for them.
    tables.StrValues[static_cast<std::size_t>(t)] = "09:00 60 1";
    tables.Values[static_cast<std::size_t>(tables.Meters[1].Alarm_Tag_OPC)] = c.alarm;
    // The type comes from an entry made here and not from the catalogue, so each case can choose
    // it freely for the same parameter.
    TSET4TMParams entry;
    entry.vtDataType = c.vtDataType;
    EXPECT_EQ(Value_Text(tables, entry, tables.Meters[1], t), c.text);
}

// Good quality shows the value even with the alarm at 1. Without good quality an alarm of exactly
// 1 gives the missing link text, while 0 or 2 gives "no data". For dates the fraction is the time
// of day: 0.5880208333 of 86400 seconds is 50805, or 14:06:45, and a whole number shows the date
// alone.
INSTANTIATE_TEST_SUITE_P(Values, ValueTextTest,
                         ::testing::Values(ValueCase{kVtR8, 230.456, kQualityGood, 0, "230.46"},
                                           ValueCase{kVtR8, -0.5, kQualityGood, 1, "-0.50"},
                                           ValueCase{kVtR8, 0, kQualityGood, 0, "0.00"},
                                           ValueCase{kVtBool, 1, kQualityGood, 0, "1.00"},
                                           ValueCase{kVtBstr, 0, kQualityGood, 0, "09:00 60 1"},
                                           ValueCase{kVtDate, 45721.5880208333, kQualityGood, 0,
                                                     "05.03.2025 14:06:45"},
                                           ValueCase{kVtDate, 45721.0, kQualityGood, 0, "05.03.2025"},
                                           ValueCase{kVtR8, 5, kQualityBad, 0, "Нет данных"},
                                           ValueCase{kVtR8, 5, kQualityNotRead, 0, "Нет данных"},
                                           ValueCase{kVtBstr, 5, kQualityBad, 1, "Нет связи со счетчиком"},
                                           ValueCase{kVtR8, 5, kQualityBad, 2, "Нет данных"}));

TEST(ValueTextTest, TagOutsideTheTablesHasNoData) {
    const Tables tables = Make_Tables({{"M1", {1}}});
    // One tag lies far past the end and the other is negative; both have to be caught before they
    // are used as an index.
    EXPECT_EQ(Value_Text(tables, TSET4TMParams{}, tables.Meters[1], 10'000'000), "Нет данных");
    EXPECT_EQ(Value_Text(tables, TSET4TMParams{}, tables.Meters[1], -1), "Нет данных");
}

TEST(DataPageTest, CountsBeyondTheMeterTablesAreNotFollowed) {
    Tables tables = Make_Tables({{"M1", {1}}});
    tables.Kol_SET4TM = 5;  // more than the slots hold
    tables.Meters[1].Kol_Params = std::numeric_limits<int32_t>::max();
    // The parameter number lies outside the catalogue as well, so looking up its entry needs a
    // bound just as the two counts do.
    tables.Meters[1].Numbers_Of_Params_Which_IN_Opros.Set(1, 100'000);
    const Catalogue catalogue = testsupport::Make_Catalogue();
    const testsupport::DirectSource source(tables, catalogue);
    // Asking for all lifts the 319-row limit, so the number of rows shows the bound on parameters
    // and not the page's own limit.
    EXPECT_EQ(Rows(Page(source, "/titek.php", "p_ti=all")), kMaxParams);
    EXPECT_EQ(Rows(Page(source, "/config.php")), static_cast<int>(MeterCount(tables)));
}

}  // namespace
}  // namespace trelmo
