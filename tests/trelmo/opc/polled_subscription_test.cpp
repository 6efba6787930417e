// A SCADA client subscribed to values that a real polling run fetches from metersim: the polling
// server with its real TCP channel and value bridge, the OPC server wired to it as the program wires
// it, and the client that knows nothing but the interfaces. Values, qualities and stamps reach the
// client's OnDataChange as the meter is polled again and again.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <condition_variable>
#include <deque>
#include <sstream>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/trelmo/app/polling_test_support.h"
#include "tests/trelmo/opc/opc_client.h"
#include "trelmo/app/polling_control.h"
#include "trelmo/model/meter_list_file.h"
#include "trelmo/opc/opc_server.h"

namespace trelmo::testing {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kPatience{20'000};

// The main thread's loop in miniature: publications of the polling threads wait until the test
// thread serves them while it waits for what the client receives.
class ServedMainThreadCall final : public MainThreadCall {
  public:
    void Run(const std::function<void()>& work) override {
        if (std::this_thread::get_id() == main_) {
            work();
            return;
        }
        bool done = false;
        std::unique_lock lock(mutex_);
        queue_.push_back([&] {
            work();
            const std::lock_guard finished(mutex_);
            done = true;
            changed_.notify_all();
        });
        changed_.notify_all();
        changed_.wait(lock, [&] { return done; });
    }
    void Serve_Pending() override {
        std::deque<std::function<void()>> calls;
        {
            const std::lock_guard lock(mutex_);
            calls.swap(queue_);
        }
        for (const auto& call : calls)
            call();
    }
    // Serves publications until `done` holds; false after the patience.
    bool Serve_Until(const std::function<bool()>& done, milliseconds patience) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (!done()) {
            {
                std::unique_lock lock(mutex_);
                if (!changed_.wait_until(lock, deadline, [&] { return !queue_.empty(); }))
                    return done();
            }
            Serve_Pending();
        }
        return true;
    }

  private:
    const std::thread::id main_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> queue_;
};

class PolledSubscription : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* bin = std::getenv("TRELMO_BIN_DIR");
        ASSERT_NE(bin, nullptr) << "run through ctest, which sets TRELMO_BIN_DIR";
        metersim_ = std::make_unique<testsupport::ChildProcess>(
            std::vector<std::string>{std::string(bin) + "/metersim", "--tcp", "bus=127.0.0.1:0", "--meter",
                                     "bus:001:00000", "--baud", "0"});
        const auto ready = metersim_->ReadUntil(
            [](const std::string& line) { return line.starts_with("ready "); }, kPatience);
        ASSERT_TRUE(ready) << "metersim did not get ready";
        const std::string place = ready->substr(ready->rfind(':') + 1);
        TSET4TM meter = Meter("M1", "127.0.0.1", {1, 2}, 1, std::stoi(place));
        meter.Adress_SEB_2 = "001";
        meter.Password = "00000";
        Tables list;
        Set_Meters(list, {meter});
        ASSERT_EQ(Save_Cfg(list, dir_.File(kMeterListFileName)), MeterListSave::Saved);
    }

    void TearDown() override {
        if (metersim_)
            metersim_->Terminate(kPatience);
    }

    testsupport::TempDir dir_;
    std::unique_ptr<testsupport::ChildProcess> metersim_;
};

// The leaves of the meter's branch, found by browsing, with their item IDs.
std::vector<std::u16string> Browse_Meter(IOPCServer& server, const std::u16string& meter) {
    const ComPtr<IOPCBrowseServerAddressSpace> browse =
        ComPtr<IOPCServer>(&server).As<IOPCBrowseServerAddressSpace>();
    EXPECT_EQ(browse->ChangeBrowsePosition(OPC_BROWSE_DOWN, meter.c_str()), S_OK);
    LPENUMSTRING raw = nullptr;
    EXPECT_EQ(browse->BrowseOPCItemIDs(OPC_LEAF, nullptr, VT_EMPTY, 0, &raw), S_OK);
    const auto leaves = ComPtr<IEnumString>::Adopt(raw);
    std::vector<std::u16string> ids;
    for (const std::string& leaf : Strings(*leaves.Get())) {
        std::u16string name = Utf8ToUtf16(leaf);
        LPWSTR id = nullptr;
        EXPECT_EQ(browse->GetItemID(name.data(), &id), S_OK);
        ids.push_back(Utf8ToUtf16(Take_String(id)));
    }
    return ids;
}

TEST_F(PolledSubscription, PolledValuesReachTheClientsDataCallback) {
    const TaskAllocatorStats before = GetTaskAllocatorStats();
    platform::SystemClock clock;
    ServedMainThreadCall main_thread;
    NullGridWriter grid;
    {
        PollingControl control(dir_.path(), clock, main_thread, grid);
        OPCServer opc(control.Opc_Context(), clock);
        control.Start_Up();
        ASSERT_TRUE(control.Opros_On);
        opc.Start();
        {
            const ComPtr<IOPCServer> server = Connect();
            const std::vector<std::u16string> ids = Browse_Meter(*server.Get(), u"M1");
            ASSERT_EQ(ids.size(), 5u);  // Alarm, two parameters, Opros_DEV, Date_Last_opros
            EXPECT_EQ(ids.front(), u"M1.Alarm");
            EXPECT_EQ(ids.back(), u"M1.Date_Last_opros");
            const AddedGroup group = Add_Group(*server.Get(), u"scada", true, 100);
            const AddedItems items = Add_Items(*group.items.Get(), ids);
            ASSERT_EQ(items.hr, S_OK);
            const auto callback = MakeComObject<RecordingCallback>();
            Advise(*group.items.Get(), *callback->GetUnknown());

            // Two passes over the meter end, each stamping "Date_Last_opros" anew.
            std::vector<double> pass_times;
            const auto passes = [&] {
                pass_times.clear();
                for (const CallbackRecord& r : callback->Records())
                    for (const ItemResult& e : r.entries)
                        if (e.hClient == 5 && e.quality == OPC_QUALITY_GOOD && e.value.get().date > 0)
                            pass_times.push_back(e.value.get().date);
                return pass_times.size() >= 2;
            };
            ASSERT_TRUE(main_thread.Serve_Until(passes, kPatience))
                << "no two polling passes reached the client";
            EXPECT_LT(pass_times[0], pass_times[1]);

            bool parameter_seen = false;
            bool alarm_seen = false;
            for (const CallbackRecord& r : callback->Records()) {
                EXPECT_EQ(r.kind, CallbackRecord::DataChange);
                EXPECT_EQ(r.transaction, 0u);
                EXPECT_EQ(r.hGroup, 77u);
                for (const ItemResult& e : r.entries) {
                    EXPECT_NE(FileTimeTicks(e.time), 0u) << "every value carries its stamp";
                    if (e.hClient == 1 && e.quality == OPC_QUALITY_GOOD) {
                        alarm_seen = true;
                        EXPECT_EQ(e.value.get().boolVal, VARIANT_FALSE) << "the meter answers";
                    }
                    if (e.hClient == 2 && e.quality == OPC_QUALITY_GOOD) {
                        parameter_seen = true;
                        EXPECT_EQ(e.value.vt(), VT_R8);
                    }
                }
            }
            EXPECT_TRUE(alarm_seen);
            EXPECT_TRUE(parameter_seen);
        }
        // The client has let go; what it was handed is back with the allocator (node values still
        // live in the address space until the server goes).
        control.Exit();
    }
    EXPECT_EQ(GetTaskAllocatorStats().live_blocks, before.live_blocks);
}

}  // namespace
}  // namespace trelmo::testing
