/*
 * Runs the loader's cycle against scripted scans and a fake database, and checks which scans run,
 * what is logged and how many seconds Run asks the caller to wait. FakeScans stands in for the
 * real scans: each call passes through one step that records it and can disturb the shared
 * LoaderState or the connection before the cycle goes on. The fake connection starts closed, so
 * tests about a connected loader call Run once first to open it, then clear the recorded calls if
 * they compare them.
 */
#include "dbfeeder/core/cycle.h"

#include <gmock/gmock.h>

#include <stdexcept>

#include "tests/dbfeeder/core/loader_fixture.h"

namespace dbfeeder {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Records the order of the calls; a scan may find the hold flag, set it, throw or look up a table.
class FakeScans : public Scans {
  public:
    explicit FakeScans(LoaderContext& context) : context_(context) {}

    std::vector<std::string> calls;
    std::string throw_in;
    bool set_hold = false;
    bool look_up_table = false;
    bool drop_in_journal = false;    // the server goes away during the journal scan
    bool refuse_after_drop = false;  // and does not come back

    void ScanJournal() override { Step("Rg"); }
    void ScanSingleBlocks() override { Step("ti"); }
    void ScanHandoff() override { Step("TI2"); }
    void ScanAcknowledgements() override { Step("kwt"); }
    void DailyPacking(int days_kept, bool delete_old) override {
        Step("pack " + std::to_string(days_kept) + (delete_old ? " delete" : " keep"));
    }
    void ThirtyMinutePacking() override { Step("30"); }

  private:
    // The order matters: the hold flag is recorded as the scan finds it, before this step can
    // change it, and a throwing scan leaves the flag as it was because the assignment comes last.
    void Step(const std::string& name) {
        calls.push_back(name + (context_.state.hold ? " (held)" : ""));
        if (look_up_table)
            TableExists(context_, "TI");
        if (name == "Rg" && drop_in_journal) {
            // The context holds a plain Database reference; the cast is valid because the fixture
            // always binds it to its FakeDatabase.
            auto& db = static_cast<FakeDatabase&>(context_.db);
            db.Drop();
            db.accept_open = !refuse_after_drop;
        }
        if (name == throw_in)
            throw std::runtime_error("broken " + name);
        context_.state.hold = set_hold;
    }

    LoaderContext& context_;
};

class CycleTest : public LoaderFixture {
  protected:
    // 3 * 3600 is 03:00:00 in seconds of the day, while the fixture's clock stands at 14:07:09, so
    // daily packing stays out of the expected call lists.
    void SetUp() override { settings.arch_ti_4days = 3 * 3600; }  // not now

    std::string connection = "Provider=SQLite;Data Source=x.sqlite";
    FakeScans scans{context};
    Cycle cycle{context, scans, connection};
};

// Every fake scan leaves the hold flag set, and it is set before the cycle too. No recorded name
// carries " (held)", so Run must clear the flag ahead of the first scan as well as between scans.
TEST_F(CycleTest, RunsTheScansInOrderWithTheHoldFlagClearedForEach) {
    scans.set_hold = true;
    state.hold = true;
    EXPECT_EQ(cycle.Run(), 2);
    EXPECT_THAT(scans.calls, ElementsAre("Rg", "ti", "TI2", "kwt"));
    EXPECT_EQ(db.ConnectionString(), connection);
}

// Opening the connection is not enough to shorten the wait: the back-off ends when TableExists
// gets a listing. The fake lists no tables, so "TI" is not found, yet the successful listing still
// brings the wait back to 2.
TEST_F(CycleTest, WithoutConnectionWaitsTwentySecondsUntilATableListingSucceeds) {
    db.accept_open = false;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(cycle.Run(), Cycle::kBackOffSeconds);
    EXPECT_THAT(scans.calls, IsEmpty());
    EXPECT_THAT(Messages(),
                ElementsAre("Ошибка Cоединения из таймера ", "Запросы не выполняются, т.к. нет соединения",
                            "Ошибка Cоединения из таймера ", "Запросы не выполняются, т.к. нет соединения",
                            "Ошибка Cоединения из таймера ", "Запросы не выполняются, т.к. нет соединения"));

    // Connected again: the wait stays long until a scan lists the tables.
    db.accept_open = true;
    // This cycle connects and runs its scans, but none of them asks for the tables, so the long
    // wait remains.
    EXPECT_EQ(cycle.Run(), Cycle::kBackOffSeconds);
    scans.look_up_table = true;
    EXPECT_EQ(cycle.Run(), 2);
}

// The first cycle reports false although it goes on to open the connection; the second finds it
// open and reports true.
TEST_F(CycleTest, ShowsWhetherTheConnectionWasOpenAtTheStartOfTheCycle) {
    std::vector<bool> shown;
    cycle.OnConnectionShown([&](bool connected) { shown.push_back(connected); });
    cycle.Run();
    cycle.Run();
    EXPECT_THAT(shown, ElementsAre(false, true));
}

// The exception must not leave Run: "ti" throws, "TI2" and "kwt" are skipped, and the normal wait
// of 2 is still returned.
TEST_F(CycleTest, AnErrorEndsTheCycleWithTwoMessages) {
    scans.throw_in = "ti";
    EXPECT_EQ(cycle.Run(), 2);
    EXPECT_THAT(scans.calls, ElementsAre("Rg", "ti"));
    EXPECT_THAT(Messages(), ElementsAre("Ошибка выполнении главной процедуры записи ", "broken ti"));
}

TEST_F(CycleTest, ManyErrorsForceAReconnectionBeforeTheScans) {
    cycle.Run();
    // One above the limit of twenty, so the next check reconnects even though the connection is
    // open.
    state.err_count = 21;
    const int opens = db.opens;
    cycle.Run();
    EXPECT_EQ(state.err_count, 0);
    // A single extra open shows that the first check resets the counter; otherwise the later
    // checks would reconnect again.
    EXPECT_EQ(db.opens, opens + 1);
    EXPECT_THAT(Messages(), ElementsAre("Cоединение прошло удачно "));
}

// With the count above twenty, each of the three guarded scans tries to reconnect and logs one
// failure. The acknowledgement scan has no such guard and runs even without a connection.
TEST_F(CycleTest, FailedReconnectionsSkipTheGuardedScans) {
    cycle.Run();
    scans.calls.clear();
    state.err_count = 21;
    db.accept_open = false;
    cycle.Run();
    // The journal check counts its failure; the value checks do not.
    EXPECT_EQ(state.err_count, 22);
    EXPECT_THAT(scans.calls, ElementsAre("kwt"));
    EXPECT_THAT(Messages(), ElementsAre("Ошибка попытки соединения ", "Ошибка попытки соединения ",
                                        "Ошибка попытки соединения "));
}

// Only one success message is expected: the check before "ti" reopens the connection, and the one
// before "TI2" finds it open.
TEST_F(CycleTest, ConnectionLostInTheJournalScanIsReopenedBeforeTheValueScans) {
    cycle.Run();
    scans.calls.clear();
    scans.drop_in_journal = true;
    cycle.Run();
    EXPECT_THAT(scans.calls, ElementsAre("Rg", "ti", "TI2", "kwt"));
    EXPECT_THAT(Messages(), ElementsAre("Cоединение прошло удачно "));
}

// The error count is low here, so the checks before "ti" and "TI2" take the plain open path, with
// a message different from that of a forced reconnection.
TEST_F(CycleTest, ValueChecksReportAFailedOpenAndSkipTheirScans) {
    cycle.Run();
    scans.calls.clear();
    scans.drop_in_journal = true;
    scans.refuse_after_drop = true;
    cycle.Run();
    EXPECT_THAT(scans.calls, ElementsAre("Rg", "kwt"));
    EXPECT_THAT(Messages(), ElementsAre("Ошибка Cоединения ", "Ошибка Cоединения "));
}

// The packing time is compared by the minute. With 0 (midnight), the cycles at 00:00:00 and
// 00:00:59 both pack, and the one at 00:01:00 does not, so packing must tolerate being repeated
// within its minute.
TEST_F(CycleTest, DailyPackingRunsInEveryCycleOfItsMinute) {
    settings.arch_ti_4days = 0;
    settings.days_delete_ti1min = 4;
    now = LocalTime(2025, 3, 6, 0, 0, 0);
    cycle.Run();
    now = LocalTime(2025, 3, 6, 0, 0, 59);
    cycle.Run();
    now = LocalTime(2025, 3, 6, 0, 1, 0);
    cycle.Run();
    std::vector<std::string> packings;
    // Other scans run in these cycles as well, so only calls that begin with "pack" are kept.
    for (const std::string& call : scans.calls)
        if (call.rfind("pack", 0) == 0)
            packings.push_back(call);
    EXPECT_THAT(packings, ElementsAre("pack 4 delete", "pack 4 delete"));
}

}  // namespace
}  // namespace dbfeeder
