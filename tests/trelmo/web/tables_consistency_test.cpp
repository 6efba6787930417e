// Pages built while the main thread changes the tables: through the guard a page never shows half
// of a text, and a steady stream of pages does not keep the writer out.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/trelmo/web/meter_tables.h"
#include "trelmo/app/guarded_tables.h"
#include "trelmo/opc/tables_guard.h"
#include "trelmo/web/request_handler.h"

namespace trelmo {
namespace {

constexpr int kReaders = 3;

// The cells holding only the letters the writer writes.
std::set<std::string> Written_Cells(const std::string& page) {
    std::set<std::string> cells;
    for (std::size_t at = page.find("<td>"); at != std::string::npos; at = page.find("<td>", at + 4)) {
        const std::size_t end = page.find("</td>", at);
        const std::string cell = page.substr(at + 4, end - at - 4);
        if (!cell.empty() && cell.find_first_not_of("AB") == std::string::npos)
            cells.insert(cell);
    }
    return cells;
}

class TablesConsistencyTest : public ::testing::Test {
  protected:
    TablesConsistencyTest()
        : tables(testsupport::Make_Tables({{"M1", std::vector<int32_t>(300, 88), "Ввод"}})) {
        Params = std::make_shared<const Catalogue>(testsupport::Make_Catalogue());
        Write_Texts('A', 0);
    }

    // Every text value, and the meter's Russian name, become one long run of `letter`; the tables
    // are resized on the way, as a start of polling does.
    void Write_Texts(char letter, int round) {
        tables.Resize_Values(tables.Tags.size() + static_cast<std::size_t>(round % 2));
        tables.Meters[1].Rus_Name = std::string(1000, letter);
        for (int32_t k = 1; k <= tables.Meters[1].Kol_Params; ++k)
            tables.StrValues[static_cast<std::size_t>(
                tables.Meters[1].Num_Of_Tags_Which_IN_Opros[static_cast<std::size_t>(k)])] =
                std::string(200, letter);
    }

    TablesGuard guard;
    Tables tables;
    std::shared_ptr<const Catalogue> Params;
    GuardedTables source{guard, tables, Params};
};

TEST_F(TablesConsistencyTest, PagesSeeEveryTextWhole) {
    std::atomic<bool> writing{true};
    std::atomic<int> pages{0};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; ++i) {
        readers.emplace_back([&] {
            while (writing) {
                const std::set<std::string> texts =
                    Written_Cells(Handle_Request("/", "p_ti=all", WebSite{"/nonexistent", source}).Content());
                // One writer pass at a time: all cells hold the same whole text.
                if (texts.size() != 2 || texts.begin()->size() + texts.rbegin()->size() != 1200 ||
                    texts.begin()->front() != texts.rbegin()->front())
                    ++torn;
                ++pages;
            }
        });
    }
    for (int round = 1; pages < 200; ++round) {
        const auto lock = guard.Write();
        Write_Texts(round % 2 == 0 ? 'A' : 'B', round);
    }
    writing = false;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(torn, 0);
}

TEST_F(TablesConsistencyTest, WriterGetsInWhilePagesKeepComing) {
    std::atomic<bool> reading{true};
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; ++i) {
        readers.emplace_back([&] {
            while (reading)
                Handle_Request("/", "p_ti=all", WebSite{"/nonexistent", source});
        });
    }
    auto writes = std::async(std::launch::async, [&] {
        for (int round = 0; round < 100; ++round) {
            const auto lock = guard.Write();
            Write_Texts('A', round);
        }
    });
    EXPECT_EQ(writes.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    reading = false;
    for (std::thread& reader : readers)
        reader.join();
}

}  // namespace
}  // namespace trelmo
