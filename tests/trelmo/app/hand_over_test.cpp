// The Qt hand-over to the main thread, polling threads publishing through it, and the exit while
// they wait in it.

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/trelmo/app/polling_test_support.h"
#include "trelmo/app/polling_control.h"
#include "trelmo/app/qt_main_thread_call.h"
#include "trelmo/model/meter_list_file.h"

namespace trelmo {
namespace {

using std::chrono::seconds;
using testing::Meter;

constexpr int32_t kEnergy = 17;

ChannelFactory Silent_Channels() {
    return [](const ChannelAddress&, ExchangeLog&, ModemLink&) {
        return std::make_unique<testing::SilentChannel>();
    };
}

// Counts the publications that have entered the hand-over.
class CountingCall final : public MainThreadCall {
  public:
    // Counts first and drops the lock before handing over, because qt_.Run blocks until the main
    // thread serves it: with the lock held, a second publisher could not enter and
    // Wait_For_Entered could not return.
    void Run(const std::function<void()>& work) override {
        {
            std::lock_guard lock(mutex_);
            ++entered_;
        }
        changed_.notify_all();
        qt_.Run(work);
    }
    void Serve_Pending() override { qt_.Serve_Pending(); }

    // Publishers that entered before the wait began count too, so there is no race with early
    // ones. False means that patience ran out.
    bool Wait_For_Entered(int count, seconds patience) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, patience, [&] { return entered_ >= count; });
    }

  private:
    QtMainThreadCall qt_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int entered_ = 0;
};

// Ends the test program when the test hangs, which is how a deadlock would show.
class Watchdog {
  public:
    explicit Watchdog(seconds patience)
        : thread_([this, patience] {
              std::unique_lock lock(mutex_);
              // A main thread stuck waiting cannot fail an assertion, so the process is aborted
              // instead.
              if (!done_changed_.wait_for(lock, patience, [&] { return done_; })) {
                  std::cerr << "deadlock: the main thread waits for a thread that waits for it\n";
                  std::abort();
              }
          }) {}
    // Setting the flag under the lock keeps the wake-up from being missed; the join is required,
    // since destroying a joinable std::thread terminates the program.
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        done_changed_.notify_all();
        thread_.join();
    }

  private:
    std::mutex mutex_;
    std::condition_variable done_changed_;
    bool done_ = false;
    // Must stay the last member: the thread starts during construction and uses the three above at
    // once.
    std::thread thread_;
};

class HandOverTest : public ::testing::Test {
  protected:
    void Write_List(const std::vector<TSET4TM>& meters) {
        Tables list;
        testing::Set_Meters(list, meters);
        ASSERT_EQ(Save_Cfg(list, dir.File("SEB_2.cfg")), MeterListSave::Saved);
    }

    int argc = 1;
    char name[8] = "test";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    testsupport::TempDir dir;
    platform::SystemClock clock;
    NullGridWriter grid;
};

// Plain data on both sides of the call: under ThreadSanitizer this checks that the hand-over orders
// the caller's writes before the call and the call's writes before the caller goes on.
TEST_F(HandOverTest, ACallFromAnotherThreadRunsOnTheMainThreadBetweenTheCallersSteps) {
    QtMainThreadCall call;
    std::vector<int> steps;
    std::thread::id ran_on;
    std::atomic<bool> finished{false};
    std::thread caller([&] {
        steps.push_back(1);
        call.Run([&] {
            ran_on = std::this_thread::get_id();
            steps.push_back(2);
        });
        steps.push_back(3);
        finished = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + seconds(10);
    while (!finished && std::chrono::steady_clock::now() < deadline)
        call.Serve_Pending();
    caller.join();

    EXPECT_EQ(ran_on, std::this_thread::get_id());
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3}));
}

TEST_F(HandOverTest, ExitServesThreadsWaitingInTheirPublication) {
    Write_List({Meter("A", "COM1", {kEnergy}), Meter("B", "COM2", {kEnergy})});
    // Declared before control, so it outlives the threads that publish through it.
    CountingCall call;
    PollingControl control(dir.path(), clock, call, grid, Silent_Channels());
    control.Start_Up();
    // Nobody serves the event loop: both threads now wait in their first publication.
    ASSERT_TRUE(call.Wait_For_Entered(2, seconds(10)));

    {
        // Covers Exit alone. Exit has to serve pending publications while it waits for the
        // threads, as each of them is blocked until the main thread deals with its call.
        Watchdog watchdog(seconds(30));
        control.Exit();
    }

    EXPECT_EQ(control.Kol_Threads(), 0);
    EXPECT_EQ(control.Ending_Threads(), 0u);
    // The waiting publications ("Opros_DEV" = 1) belonged to an ended run: dropped.
    for (int32_t m = 1; m <= 2; ++m) {
        const int32_t tag = control.tables.Meters[static_cast<std::size_t>(m)].opros_ch_Tag_OPC;
        EXPECT_EQ(control.tables.Values[static_cast<std::size_t>(tag)], 0.0);
    }
    EXPECT_TRUE(std::filesystem::exists(dir.File("SEB_2.val")));
}

TEST_F(HandOverTest, PublicationsOfARunningThreadReachTheTables) {
    Write_List({Meter("A", "COM1", {kEnergy})});
    QtMainThreadCall call;
    PollingControl control(dir.path(), clock, call, grid, Silent_Channels());
    control.Start_Up();
    const TSET4TM& meter = control.tables.Meters[1];
    const auto value = [&](int32_t tag) { return control.tables.Values[static_cast<std::size_t>(tag)]; };

    // A silent meter: one whole pass ends with the time of the pass.
    const auto deadline = std::chrono::steady_clock::now() + seconds(10);
    // Publications run inside processEvents on this thread, so the tables can be read here without
    // a lock. The date value stays 0 until the first pass has ended.
    while (value(meter.date_opros_ch_Tag_OPC) == 0.0 && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    EXPECT_GT(value(meter.date_opros_ch_Tag_OPC), 0.0);
    // Silence sets the alarm value to 1 with good quality, since the alarm itself is known, while
    // the parameter that could not be read turns bad.
    EXPECT_EQ(value(meter.Alarm_Tag_OPC), 1.0);
    EXPECT_EQ(control.tables.Tags[static_cast<std::size_t>(meter.Alarm_Tag_OPC)].Quality, kQualityGood);
    EXPECT_EQ(control.tables.Tags[static_cast<std::size_t>(meter.Num_Of_Tags_Which_IN_Opros[1])].Quality,
              kQualityBad);
    Watchdog watchdog(seconds(30));
    control.Exit();
}

}  // namespace
}  // namespace trelmo
