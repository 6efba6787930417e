/*
 * Checks the splitting of a server address into host and port, where -1 means that no port was
 * given. An address with several colons and no brackets is taken as a bare IPv6 host, so a port
 * after IPv6 needs the bracket form.
 */
#include "dbfeeder/db/host_port.h"

#include <gtest/gtest.h>

namespace dbfeeder {
namespace {

TEST(HostPortTest, SplitsEveryForm) {
    const struct {
        const char* text;
        const char* host;
        int port;
    } cases[] = {{"db.local", "db.local", -1},
                 {"db.local:5433", "db.local", 5433},
                 {"127.0.0.1:1", "127.0.0.1", 1},
                 {"[::1]:5432", "::1", 5432},
                 {"[::1]", "::1", -1},
                 {"::1", "::1", -1},
                 {"", "", -1}};
    for (const auto& c : cases) {
        const std::optional<HostPort> split = SplitHostPort(c.text);
        ASSERT_TRUE(split) << c.text;
        EXPECT_EQ(split->host, c.host) << c.text;
        EXPECT_EQ(split->port, c.port) << c.text;
    }
}

// A colon promises a port: it must be digits only and lie between 1 and 65535. After a closing
// bracket nothing but a colon and a port may follow.
TEST(HostPortTest, RefusesBadPorts) {
    for (const char* text : {"db:", "db:x", "db:0", "db:70000", "db:54 32", "[::1]x", "[::1]:"})
        EXPECT_FALSE(SplitHostPort(text)) << text;
}

}  // namespace
}  // namespace dbfeeder
