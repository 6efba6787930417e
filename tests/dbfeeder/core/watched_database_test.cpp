/*
 * Checks the wrapper that passes calls on to an inner database and reports changes of the
 * connection as events. An event marks a change from open to closed or back, or a refused open, so
 * repeated calls in the same state stay silent. The tests steer the inner fake and compare the
 * whole sequence of events.
 */
#include "dbfeeder/core/watched_database.h"

#include <gmock/gmock.h>

#include "tests/dbfeeder/core/fake_database.h"

namespace dbfeeder {
namespace {

using ::testing::ElementsAre;

TEST(WatchedDatabaseTest, ReportsConnectsFailuresAndBreaks) {
    auto inner = std::make_unique<FakeDatabase>();
    // Taken before the pointer is moved away; the object itself stays where it is, so the
    // reference remains usable while the wrapper owns it.
    FakeDatabase& fake = *inner;
    WatchedDatabase db(std::move(inner));
    std::vector<ConnectionEvent> events;
    db.OnEvent([&](ConnectionEvent event, const DbError&) { events.push_back(event); });

    EXPECT_TRUE(db.Open("a"));
    fake.Drop();
    EXPECT_FALSE(db.Exec("SELECT 1"));  // already gone: nothing more to report
    fake.accept_open = false;
    EXPECT_FALSE(db.Open("a"));
    fake.accept_open = true;
    EXPECT_TRUE(db.Open("a"));
    db.Close();
    // The second Close finds the connection already closed and must add no event.
    db.Close();
    EXPECT_THAT(events, ElementsAre(ConnectionEvent::Connected, ConnectionEvent::ConnectFailed,
                                    ConnectionEvent::Connected, ConnectionEvent::Disconnected));
}

// Pooled and Fresh both report a break first, even when the new connection succeeds at once.
// Listeners can thus count on a Disconnected before the next Connected or ConnectFailed.
TEST(WatchedDatabaseTest, ReopeningReportsTheBreakThenTheOutcome) {
    auto inner = std::make_unique<FakeDatabase>();
    FakeDatabase& fake = *inner;
    WatchedDatabase db(std::move(inner));
    std::vector<ConnectionEvent> events;
    db.OnEvent([&](ConnectionEvent event, const DbError&) { events.push_back(event); });

    db.Open("a");
    EXPECT_TRUE(db.Reopen(Database::Session::Pooled));
    fake.accept_open = false;
    EXPECT_FALSE(db.Reopen(Database::Session::Fresh));
    EXPECT_THAT(events, ElementsAre(ConnectionEvent::Connected, ConnectionEvent::Disconnected,
                                    ConnectionEvent::Connected, ConnectionEvent::Disconnected,
                                    ConnectionEvent::ConnectFailed));
}

// A statement during which the connection is lost reports the break.
TEST(WatchedDatabaseTest, LossUnderAStatementIsADisconnection) {
    // Drop closes the connection without recording an error, so the expected event cannot depend
    // on an error code. In contrast to a drop before the call, the connection is still open when
    // Exec starts.
    struct Losing : FakeDatabase {
        bool Exec(const std::string&, const std::vector<SqlValue>&, std::vector<SqlRow>*) override {
            Drop();
            return false;
        }
    };
    WatchedDatabase db(std::make_unique<Losing>());
    std::vector<ConnectionEvent> events;
    db.OnEvent([&](ConnectionEvent event, const DbError&) { events.push_back(event); });
    db.Open("a");
    EXPECT_FALSE(db.Exec("SELECT 1"));
    EXPECT_THAT(events, ElementsAre(ConnectionEvent::Connected, ConnectionEvent::Disconnected));
}

}  // namespace
}  // namespace dbfeeder
