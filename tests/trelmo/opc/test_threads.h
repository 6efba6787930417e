#pragma once
// Polling threads for tests that make requests of a thread and look at its copies: a channel that never
// answers, and thread objects that are built but never started.

#include <atomic>
#include <memory>
#include <string>
#include <utility>

#include "platform/clock/clock.h"
#include "tests/trelmo/meter/thread_plans.h"
#include "trelmo/meter/modem_link.h"
#include "trelmo/meter/null_exchange_log.h"
#include "trelmo/meter/polling_thread.h"
#include "trelmo/meter/value_sink.h"
#include "trelmo/model/catalogue.h"

namespace trelmo::testing {

class SilentChannel final : public Channel {
  public:
    bool Open_Port() override { return true; }
    bool Setup_Port(TSET4TM&) override { return true; }
    void Set_Timeouts(TimeoutMode, const TSET4TM&) override {}
    void Set_Timeout_Profil(int) override {}
    void Send_Packet(const std::string&) override {}
    std::string Read_Packet() override { return {}; }
    void Close() override {}
};

class DiscardingSink final : public ValueSink {
  public:
    PublishResult Publish(const Publication&) override { return {}; }
};

// What an unstarted thread's context refers to.
struct IdleThreadContext {
    DiscardingSink sink;
    platform::SystemClock clock;
    std::atomic<bool> Opros_Started{true};
    std::atomic<bool> Opros_On{true};
    std::shared_ptr<const Catalogue> catalogue = std::make_shared<const Catalogue>();
};

// A thread made from `plan`, never started; the context must outlive it.
inline std::unique_ptr<TOpros_device> Make_Idle_Thread(IdleThreadContext& context, ThreadPlan plan) {
    return std::make_unique<TOpros_device>(
        PollingContext{context.sink, context.clock, context.catalogue, Settings{}, context.Opros_Started,
                       context.Opros_On, ".", 0},
        std::move(plan), std::make_unique<NullExchangeLog>(), std::make_unique<NoModemLink>(),
        std::make_unique<SilentChannel>());
}

}  // namespace trelmo::testing
