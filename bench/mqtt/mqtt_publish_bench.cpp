// The MQTT output through a local mosquitto broker: 1000 meters of 50 parameters, every value
// changing once. Publications per second from the change to the last message a subscriber gets,
// beside a plain libmosquitto loop publishing the same topics and payloads in the same run; then the
// resident size before and after an outage of the broker while every value keeps changing.
//
// Prints the figures and exits with 1 when the publisher reaches less than half the plain loop's
// rate or its resident size grew by more than a tenth over the outage.

#include <mosquitto.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/opc/generated_meters.h"
#include "bench/opc/program_tables.h"
#include "platform/clock/clock.h"
#include "platform/numfmt/number_format.h"
#include "tests/support/child_process.h"
#include "tests/trelmo/web/loopback.h"
#include "trelmo/model/catalogue.h"
#include "trelmo/model/tables.h"
#include "trelmo/mqtt/mqtt_publisher.h"
#include "trelmo/mqtt/topic_name.h"
#include "trelmo/opc/opc_root.h"
#include "trelmo/opc/tag_handlers.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

constexpr int kMeters = 1000;
constexpr int kParams = 50;
// Rounds of every value changing while the broker is away.
constexpr int kOutageRounds = 200;
constexpr seconds kPatience{120};

long Rss_KiB() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("VmRSS:"))
            return std::stol(line.substr(6));
    return 0;
}

bool Wait_For(const std::function<bool()>& condition) {
    const auto deadline = Clock::now() + kPatience;
    while (!condition()) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(milliseconds(5));
    }
    return true;
}

class Broker {
  public:
    explicit Broker(const std::filesystem::path& dir) : dir_(dir), port_(testsupport::Free_Port()) {
        std::ofstream(dir_ / "mosquitto.conf") << "persistence false\nlog_dest stderr\nuser root\n"
                                                  "allow_anonymous true\nmax_queued_messages 0\n"
                                                  "listener "
                                               << port_ << " 127.0.0.1\n";
    }
    bool Start() {
        process_ = std::make_unique<testsupport::ChildProcess>(
            std::vector<std::string>{"/usr/sbin/mosquitto", "-c", (dir_ / "mosquitto.conf").string()},
            testsupport::Stderr::ToStdout);
        return process_
            ->ReadUntil([](const std::string& line) { return line.find(" running") != std::string::npos; },
                        seconds(20))
            .has_value();
    }
    void Kill() { process_.reset(); }
    int Port() const { return port_; }

  private:
    std::filesystem::path dir_;
    int port_;
    std::unique_ptr<testsupport::ChildProcess> process_;
};

// Counts the value messages ("/controls/<tag>", no meta) it gets, on the library's own thread.
class Subscriber {
  public:
    explicit Subscriber(int port) {
        mosq_ = mosquitto_new(nullptr, true, this);
        mosquitto_message_callback_set(mosq_, [](mosquitto*, void* self, const mosquitto_message* message) {
            const std::string_view topic(message->topic);
            if (!topic.ends_with("/meta") && !topic.ends_with("/meta/error"))
                static_cast<Subscriber*>(self)->values++;
        });
        mosquitto_connect_callback_set(mosq_, [](mosquitto* mosq, void*, int) {
            mosquitto_subscribe(mosq, nullptr, "bench/devices/+/controls/+", 0);
        });
        mosquitto_connect(mosq_, "127.0.0.1", port, 30);
        mosquitto_loop_start(mosq_);
    }
    ~Subscriber() {
        mosquitto_disconnect(mosq_);
        mosquitto_loop_stop(mosq_, false);
        mosquitto_destroy(mosq_);
    }
    std::atomic<long> values{0};

  private:
    mosquitto* mosq_ = nullptr;
};

// The program's tables and address space for kMeters meters of kParams parameters.
struct Program : bench::ProgramTables<platform::SystemClock> {
    Program() : ProgramTables(&Program::Load_List), root(clock) {
        auto built = std::make_shared<trelmo::Catalogue>();
        trelmo::Build_Catalogue(*built, true);
        catalogue = built;
        trelmo::Bind_Tag_Handlers(root, context);
        root.Start();
    }

    static void Load_List(trelmo::Tables& tables) { bench::Generate_Meters(tables, kMeters, kParams); }

    // Every parameter of every meter takes a new value, as the value bridge stores them.
    void Change_All(int round) {
        const auto lock = guard.Write();
        for (std::size_t i = 1; i <= kMeters; ++i)
            for (std::size_t p = 1; p <= kParams; ++p)
                tables.Values[static_cast<std::size_t>(tables.Meters[i].Num_Of_Tags_Which_IN_Opros[p])] =
                    round + static_cast<double>(p) / 100;
    }

    trelmo::sOPC root;
};

// The plain loop: the same messages, published as fast as the library takes them.
double Plain_Rate(int port, Subscriber& subscriber, const std::vector<trelmo::Message>& messages) {
    mosquitto* mosq = mosquitto_new("bench-plain", true, nullptr);
    std::atomic<long> acked{0};
    mosquitto_user_data_set(mosq, &acked);
    mosquitto_publish_callback_set(
        mosq, [](mosquitto*, void* count, int) { ++*static_cast<std::atomic<long>*>(count); });
    mosquitto_connect(mosq, "127.0.0.1", port, 30);
    mosquitto_loop(mosq, 100, 1);
    const long before = subscriber.values;
    const auto start = Clock::now();
    for (const trelmo::Message& m : messages) {
        mosquitto_publish(mosq, nullptr, m.topic.c_str(), static_cast<int>(m.payload.size()),
                          m.payload.data(), 1, true);
        mosquitto_loop(mosq, 0, 1);
    }
    const auto expected = before + static_cast<long>(messages.size());
    while (subscriber.values < expected && Clock::now() - start < kPatience)
        mosquitto_loop(mosq, 10, 1);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    mosquitto_disconnect(mosq);
    mosquitto_destroy(mosq);
    return static_cast<double>(messages.size()) / elapsed;
}

}  // namespace

int main() {
    mosquitto_lib_init();
    char pattern[] = "/tmp/mqtt-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        return 2;
    const std::filesystem::path dir(pattern);
    Broker broker(dir);
    if (!broker.Start()) {
        std::fprintf(stderr, "mosquitto did not start\n");
        return 2;
    }
    Subscriber subscriber(broker.Port());
    Program program;

    trelmo::MqttSettings settings;
    settings.Enabled = true;
    settings.Port = broker.Port();
    settings.ClientId = "bench-trelmo";
    settings.Prefix = "bench";
    settings.ReconnectMax = 1;
    trelmo::MqttPublisher publisher(settings, program.root, program.context,
                                    [](const std::string& line) { std::printf("  %s\n", line.c_str()); });
    publisher.Start();
    const long controls = kMeters * (kParams + 3);
    if (!Wait_For([&] { return subscriber.values >= controls; })) {
        std::fprintf(stderr, "the full state did not arrive: %ld of %ld\n", subscriber.values.load(),
                     controls);
        return 2;
    }

    const long changes = static_cast<long>(kMeters) * kParams;
    const long before = subscriber.values;
    auto start = Clock::now();
    program.Change_All(1);
    Wait_For([&] { return subscriber.values > before; });
    const double first_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!Wait_For([&] { return subscriber.values >= before + changes; }))
        return 2;
    const double publisher_rate = changes / std::chrono::duration<double>(Clock::now() - start).count();

    // The same topics and payloads the publisher sent for the change.
    const trelmo::TopicNames names{"bench"};
    std::vector<trelmo::Message> messages;
    for (int i = 1; i <= kMeters; ++i)
        for (int p = 1; p <= kParams; ++p)
            messages.push_back({names.Control("M" + std::to_string(i), program.catalogue->Params[p].Name),
                                platform::FormatFixed(1 + p / 100.0, 2)});
    const double plain_rate = Plain_Rate(broker.Port(), subscriber, messages);
    const double ratio = publisher_rate / plain_rate;
    std::printf(
        "%d meters x %d tags changing once: publisher %.0f publications/s (first after %.0f ms), plain "
        "libmosquitto loop %.0f/s, ratio %.2f\n",
        kMeters, kParams, publisher_rate, first_ms, plain_rate, ratio);

    // The outage: the broker goes, every value changes kOutageRounds times, the broker comes back.
    const long rss_before = Rss_KiB();
    broker.Kill();
    start = Clock::now();
    for (int round = 2; round < 2 + kOutageRounds; ++round) {
        program.Change_All(round);
        // Let the publisher's feed take each round, as it would take a polling pass.
        std::this_thread::sleep_for(trelmo::MqttPublisher::kStep * 2);
    }
    const long rss_after = Rss_KiB();
    const double outage = std::chrono::duration<double>(Clock::now() - start).count();
    if (!broker.Start())
        return 2;
    Subscriber after(broker.Port());
    const bool delivered = Wait_For([&] { return after.values >= controls; });
    std::printf(
        "outage of %.0f s with %d rounds of %ld changes: RSS %ld KiB before, %ld KiB after (%+.1f%%); "
        "latest state %s after reconnect\n",
        outage, kOutageRounds, changes, rss_before, rss_after,
        100.0 * static_cast<double>(rss_after - rss_before) / static_cast<double>(rss_before),
        delivered ? "delivered" : "NOT delivered");
    publisher.Stop([] {});
    broker.Kill();
    std::filesystem::remove_all(dir);
    mosquitto_lib_cleanup();
    const bool flat = rss_after <= rss_before + rss_before / 10;
    return ratio >= 0.5 && flat && delivered ? 0 : 1;
}
