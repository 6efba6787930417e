#pragma once
// The server in a test: the address space of a small meter list over the tag fixture, a group timer
// that ticks only when the test says so, the server class offered in the class-object table (and,
// built with OPC_CLIENT_OVER_SOCKET, on a class socket), and a check that every task allocator block
// the test's client was handed came back.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/com/task_allocator.h"
#include "tests/trelmo/opc/opc_client.h"
#ifdef OPC_CLIENT_OVER_SOCKET
#include "tests/trelmo/opc/server_socket.h"
#endif
#include "tests/trelmo/opc/tag_fixture.h"
#include "trelmo/opc/group_timer.h"
#include "trelmo/opc/server_context.h"
#include "trelmo/opc/server_factory.h"

namespace trelmo::testing {

struct TestServer {
    TagFixture tags;
    GroupTimer timer;
    ServerContext context{tags.root, timer, tags.clock};
    OPCServerClass server_class{context};
#ifdef OPC_CLIENT_OVER_SOCKET
    ServerSocket socket;  // goes first, with the connections and what the clients held
#endif
};

// M1 polls Psum (VT_R8), Serial (VT_BSTR), Relay (VT_BOOL) and Clock (VT_DATE); M2 polls nothing.
class OPCServerTest : public ::testing::Test {
  protected:
    OPCServerTest() : server_(std::make_unique<TestServer>()) {
        tags().meter_list = {{"M1", {kPsum, kSerial, kRelay, kClock}}, {"M2", {}}};
    }

    void SetUp() override {
        ASSERT_TRUE(server_->server_class.Registered());
        if (start_at_once_)
            tags().root.Start();
    }

    // The server goes first, then nothing the allocator handed out may be left.
    void TearDown() override {
        server_.reset();
        ClearTaskAllocatorFailure();
        const TaskAllocatorStats now = GetTaskAllocatorStats();
        EXPECT_EQ(now.live_blocks, before_.live_blocks) << "task allocator blocks left behind";
        EXPECT_EQ(now.live_bytes, before_.live_bytes);
    }

    TagFixture& tags() { return server_->tags; }
    GroupTimer& timer() { return server_->timer; }
    FakeClock& clock() { return server_->tags.clock; }

    // One timer tick after `elapsed` of monotonic time.
    void Tick(std::chrono::milliseconds elapsed = GroupTimer::kTick) {
        clock().Advance(elapsed);
        timer().Tick();
    }

    // A publication, as the value bridge stores it; taken under the tables' write guard.
    void Publish(const std::string& item_id, double value, int32_t flag = kQualityGood) {
        const auto lock = tags().guard.Write();
        const std::size_t tag = tags().Tag(item_id);
        tags().tables.Values[tag] = value;
        tags().tables.Tags[tag].Quality = flag;
    }
    void Publish_Text(const std::string& item_id, const std::string& text, int32_t flag = kQualityGood) {
        const auto lock = tags().guard.Write();
        const std::size_t tag = tags().Tag(item_id);
        tags().tables.StrValues[tag] = text;
        tags().tables.Tags[tag].Quality = flag;
    }

    bool start_at_once_ = true;

  private:
    const TaskAllocatorStats before_ = GetTaskAllocatorStats();
    std::unique_ptr<TestServer> server_;
};

}  // namespace trelmo::testing
