#pragma once
// Doubles for tests of polling control: a main-thread call served only when the test says so,
// channels that hold their thread at its start until released, a clock whose sleeps cost nothing,
// and builders of meters and fake times.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/datetime/ole_date.h"
#include "tests/trelmo/opc/test_threads.h"
#include "trelmo/app/channel_factory.h"
#include "trelmo/app/main_thread_call.h"
#include "trelmo/model/meter_record.h"
#include "trelmo/model/tables.h"

namespace trelmo::testing {

// Calls from other threads wait in a queue until the creating thread serves them.
class QueuedMainThreadCall final : public MainThreadCall {
  public:
    void Run(const std::function<void()>& work) override {
        if (std::this_thread::get_id() == main_) {
            work();
            return;
        }
        Call call{work};
        std::unique_lock lock(mutex_);
        queue_.push_back(&call);
        served_.wait(lock, [&] { return call.done; });
    }
    void Serve_Pending() override {
        std::deque<Call*> calls;
        {
            std::lock_guard lock(mutex_);
            calls.swap(queue_);
        }
        for (Call* call : calls)
            call->work();
        std::lock_guard lock(mutex_);
        for (Call* call : calls)
            call->done = true;
        served_.notify_all();
    }

  private:
    struct Call {
        const std::function<void()>& work;
        bool done = false;
    };
    const std::thread::id main_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::condition_variable served_;
    std::deque<Call*> queue_;
};

// Holds every thread that starts its channel until released.
class Gate {
  public:
    void Wait() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [&] { return open_; });
    }
    void Release() {
        std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

class ParkedChannel final : public Channel {
  public:
    explicit ParkedChannel(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
    void Start() override { gate_->Wait(); }
    bool Open_Port() override { return true; }
    bool Setup_Port(TSET4TM&) override { return true; }
    void Set_Timeouts(TimeoutMode, const TSET4TM&) override {}
    void Set_Timeout_Profil(int) override {}
    void Send_Packet(const std::string&) override {}
    std::string Read_Packet() override { return {}; }
    void Close() override {}

  private:
    std::shared_ptr<Gate> gate_;
};

// Channels whose threads wait at the gate before their first step; records the channels asked for.
struct ParkedChannels {
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::shared_ptr<std::vector<ChannelAddress>> made = std::make_shared<std::vector<ChannelAddress>>();

    ChannelFactory Factory() const {
        return [gate = gate, made = made](const ChannelAddress& plan, ExchangeLog&, ModemLink&) {
            made->push_back(plan);
            return std::make_unique<ParkedChannel>(gate);
        };
    }
};

// Sleeps advance it at once; safe to share with running threads.
class SteppingClock final : public platform::TimeSource {
  public:
    std::chrono::steady_clock::time_point Monotonic() override {
        return std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(elapsed_ms_.load());
    }
    double NowLocal() override { return 45366.5; }  // 15.03.2024 12:00:00
    void Sleep(std::chrono::milliseconds duration) override {
        elapsed_ms_ += duration.count();
        std::this_thread::yield();
    }

  private:
    std::atomic<std::chrono::milliseconds::rep> elapsed_ms_{0};
};

inline double Ole(int year, int month, int day, int hour, int minute, int second, int millisecond = 0) {
    return *platform::EncodeDateTime({year, month, day, hour, minute, second, millisecond});
}

inline TSET4TM Meter(const std::string& Name, const std::string& Port, std::vector<int32_t> params = {},
                     int32_t RTU_TCP = 0, int32_t PortTCP = 32100) {
    TSET4TM meter;
    meter.Name = Name;
    meter.Port = Port;
    meter.RTU_TCP = RTU_TCP;
    meter.PortTCP = PortTCP;
    meter.Kol_Params = static_cast<int32_t>(params.size());
    for (std::size_t j = 0; j < params.size(); ++j)
        meter.Numbers_Of_Params_Which_IN_Opros.Set(j + 1, params[j]);
    return meter;
}

// Puts the meters into slots 1.. of the tables.
inline void Set_Meters(Tables& tables, const std::vector<TSET4TM>& meters) {
    tables.Resize_Meters(static_cast<int32_t>(meters.size()));
    for (std::size_t i = 0; i < meters.size(); ++i)
        tables.Meters[i + 1] = meters[i];
}

}  // namespace trelmo::testing
