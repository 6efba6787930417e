// Generated pages kept between requests: sent again only while the tables are as they were when the
// page was built, and then byte for byte what a fresh build gives.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/datetime/ole_date.h"
#include "tests/trelmo/web/meter_tables.h"
#include "trelmo/app/guarded_tables.h"
#include "trelmo/opc/tables_guard.h"
#include "trelmo/web/page_cache.h"
#include "trelmo/web/request_handler.h"

namespace trelmo {
namespace {

struct Target {
    const char* document;
    const char* query;
};

// Two entries differ in the query alone, so a page kept under its document only would be caught
// out.
constexpr Target kTargets[] = {{"/", ""},
                               {"/titek.php", "p_ti=all"},
                               {"/titek.php", "p_ti=M2"},
                               {"/tstek.php", ""},
                               {"/config.php", ""}};

// One write to try on the tables. The catalogue comes as a reference to its shared pointer because
// the object itself is const: it is replaced, not edited.
struct Change {
    const char* what;
    std::function<void(Tables&, std::shared_ptr<const Catalogue>&)> write;
};

class PageCacheTest : public ::testing::Test {
  protected:
    // Tags run on from 701: M1 takes 701 to 708 with its parameters at 703, 704 and 705, M2 starts
    // at 709 and has its parameters at 711 and 712.
    PageCacheTest() : tables(testsupport::Make_Tables({{"M1", {1, 9, 88}, "Ввод"}, {"M2", {12, 15}}})) {
        Params = std::make_shared<const Catalogue>(testsupport::Make_Catalogue());
        testsupport::Set_Value(tables, 1, 1, 230.456);
    }

    // Hands out the shared pointer, not a copy of the text, so that tests can tell a kept page
    // from an equal one built again.
    std::shared_ptr<const std::string> Served(const Target& target) {
        return Handle_Request(target.document, target.query, site).body;
    }

    // Built with nothing kept: a site of its own.
    std::string Fresh(const Target& target) {
        return Handle_Request(target.document, target.query, WebSite{"/nonexistent", source}).Content();
    }

    TablesGuard guard;
    Tables tables;
    std::shared_ptr<const Catalogue> Params;
    // Must stay below guard, tables and Params, which it is built from. Params is still null at
    // that point; the constructor body fills it before a page is asked for.
    GuardedTables source{guard, tables, Params};
    const WebSite site{"/nonexistent", source};
};

TEST_F(PageCacheTest, APageIsSentAgainWhileTheTablesStayAsTheyWere) {
    for (const Target& target : kTargets) {
        SCOPED_TRACE(std::string(target.document) + "?" + target.query);
        // Holding the first page keeps its address taken, so an equal pointer below cannot come
        // from a new string in the same place.
        const std::shared_ptr<const std::string> first = Served(target);
        EXPECT_EQ(Served(target), first);  // the same bytes, not built again
        EXPECT_EQ(*first, Fresh(target));
    }
}

TEST_F(PageCacheTest, EveryWriteOfTheTablesMakesThePagesAfresh) {
    // The writes add up: nothing is put back between them, so each has to differ from what the
    // earlier ones left behind.
    const Change changes[] = {
        {"a value", [](Tables& t, auto&) { testsupport::Set_Value(t, 1, 1, 231.5); }},
        {"a quality", [](Tables& t, auto&) { testsupport::Set_Value(t, 2, 1, 0, kQualityBad); }},
        {"the link alarm",
         [](Tables& t, auto&) { t.Values[static_cast<std::size_t>(t.Meters[2].Alarm_Tag_OPC)] = 1; }},
        {"a poll time",
         [](Tables& t, auto&) {
             t.Values[static_cast<std::size_t>(t.Meters[1].date_opros_ch_Tag_OPC)] =
                 *platform::EncodeDateTime({2025, 3, 5, 14, 7, 12, 0});
         }},
        {"a meter name", [](Tables& t, auto&) { t.Meters[2].Rus_Name = "Фидер <2>"; }},
        {"a telephone", [](Tables& t, auto&) { t.Telefony[1].NomerTelefona = "+79001234567"; }},
        {"the catalogue",
         [](Tables&, std::shared_ptr<const Catalogue>& Params) {
             // Built in full before it is assigned, and with the other flag than the fixture's
             // catalogue, so the contents differ and not just the pointer.
             auto catalogue = std::make_shared<Catalogue>();
             Build_Catalogue(*catalogue, false);
             Params = std::move(catalogue);
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // Keeps the old pages alive through the write; a freed one could lend its address to its
        // successor and make the pointers equal by chance.
        std::vector<std::shared_ptr<const std::string>> before;
        for (const Target& target : kTargets)
            before.push_back(Served(target));
        {
            // Takes the same guard the source was given, and the inner block lets it go before the
            // pages are asked for again.
            const auto lock = guard.Write();
            change.write(tables, Params);
        }
        // Not each page has to show each change, so a rebuilt page may have the same text. At
        // least one must differ, or the write has tested nothing visible.
        bool any_changed = false;
        for (std::size_t i = 0; i < std::size(kTargets); ++i) {
            const std::shared_ptr<const std::string> after = Served(kTargets[i]);
            EXPECT_NE(after, before[i]) << kTargets[i].document;  // built again
            EXPECT_EQ(*after, Fresh(kTargets[i])) << kTargets[i].document;
            any_changed = any_changed || *after != *before[i];
        }
        EXPECT_TRUE(any_changed);
    }
}

// The third argument is the version of the tables. With 3 kept, asking for 4 finds nothing; once 5
// is kept, the page of 3 is gone and a late page of 4 is refused, even under another document.
TEST(PageCache, KeepsTheLatestVersionOnly) {
    PageCache cache;
    cache.Keep("/", "", 3, std::make_shared<const std::string>("three"));
    EXPECT_EQ(*cache.Find("/", "", 3), "three");
    EXPECT_EQ(cache.Find("/", "", 4), nullptr);
    EXPECT_EQ(cache.Find("/", "p_ti=all", 3), nullptr);
    // Built before a change another thread has already kept a page of: not kept.
    cache.Keep("/", "", 5, std::make_shared<const std::string>("five"));
    cache.Keep("/config.php", "", 4, std::make_shared<const std::string>("four"));
    EXPECT_EQ(cache.Find("/config.php", "", 4), nullptr);
    EXPECT_EQ(cache.Find("/", "", 3), nullptr);
    EXPECT_EQ(*cache.Find("/", "", 5), "five");
}

TEST(PageCache, DropsThePageAskedForLeastRecently) {
    PageCache cache;
    const auto query = [](std::size_t i) { return "p_ti=M" + std::to_string(i); };
    // Fills the cache exactly to its count, so that a single further page forces one out.
    for (std::size_t i = 0; i < kKeptPages; ++i)
        cache.Keep("/", query(i), 1, std::make_shared<const std::string>(query(i)));
    ASSERT_NE(cache.Find("/", query(0), 1), nullptr);  // now the latest asked for
    cache.Keep("/", "p_ti=all", 1, std::make_shared<const std::string>("all"));
    EXPECT_NE(cache.Find("/", query(0), 1), nullptr);
    // Page 0 was the oldest until the Find above renewed it, which leaves page 1 as the one to go.
    EXPECT_EQ(cache.Find("/", query(1), 1), nullptr);
    EXPECT_NE(cache.Find("/", "p_ti=all", 1), nullptr);
}

TEST(PageCache, KeepsNoMoreThanItsBytes) {
    PageCache cache;
    // One such page fits, two do not: with a limit of 100 bytes each would have 51, together 102.
    const auto big = std::make_shared<const std::string>(kKeptPageBytes / 2 + 1, 'x');
    cache.Keep("/", "p_ti=M1", 1, big);
    cache.Keep("/", "p_ti=M2", 1, big);
    EXPECT_EQ(cache.Find("/", "p_ti=M1", 1), nullptr);
    EXPECT_EQ(cache.Find("/", "p_ti=M2", 1), big);
    // A page larger than the whole limit is not kept, and must not push out M2, which still fits.
    cache.Keep("/", "p_ti=all", 1, std::make_shared<const std::string>(kKeptPageBytes + 1, 'x'));
    EXPECT_EQ(cache.Find("/", "p_ti=all", 1), nullptr);
    EXPECT_EQ(cache.Find("/", "p_ti=M2", 1), big);
}

}  // namespace
}  // namespace trelmo
