#pragma once
// The MQTT output: on a thread of its own it takes what changed from the address space's watch
// (the change feed the OPC groups read) and marks those controls; marked ones go out, with the
// value the tables hold then, as fast as the broker takes them. Polling never waits for the
// broker, and an outage of any length leaves one mark per control. At each connection it
// publishes the full state: "online", the meta of every meter and control, the discovery configs
// when asked for, every value and error mark.
// The one command it takes, a poll request on "<meter>/controls/Opros_DEV/on", goes through the
// root's write handler as an OPC write of true would.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "trelmo/mqtt/broker_link.h"
#include "trelmo/mqtt/control_meta.h"
#include "trelmo/mqtt/latest_values.h"
#include "trelmo/mqtt/mqtt_settings.h"
#include "trelmo/mqtt/reconnect_delay.h"
#include "trelmo/mqtt/topic_name.h"
#include "trelmo/opc/opc_root.h"
#include "trelmo/opc/tag_context.h"

namespace trelmo {

enum class BrokerState { Off, Connecting, Connected, Refused, Lost };

struct BrokerStatus {
    BrokerState state = BrokerState::Off;
    std::string reason;  // of a refusal or a loss
};

// "MQTT: connected to host:port" and the like, for the window and the logs.
std::string Broker_Status_Text(const BrokerStatus& status, const MqttSettings& settings);

class MqttPublisher {
  public:
    using Log = std::function<void(const std::string& line)>;
    // How long the thread waits for the network at most in one step; the pace of the feed.
    static constexpr std::chrono::milliseconds kStep{100};
    // Messages handed to the library and not yet out; the rest wait as marks, and go out with the
    // value the tables hold when their turn comes.
    static constexpr std::size_t kWindow = 2000;

    // The root and context must outlive the publisher; `log` is called on its thread. Without
    // `make_link` the links are libmosquitto's.
    MqttPublisher(MqttSettings settings, sOPC& root, TagContext context, Log log, LinkFactory make_link = {});
    ~MqttPublisher();
    MqttPublisher(const MqttPublisher&) = delete;
    MqttPublisher& operator=(const MqttPublisher&) = delete;

    void Start();
    // Says "offline", disconnects and joins the thread; `serve` runs the main-thread calls the
    // thread may be waiting for meanwhile (call on the main thread).
    void Stop(const std::function<void()>& serve);

    BrokerStatus Status() const;
    std::string Status_Text() const { return Broker_Status_Text(Status(), settings_); }

  private:
    struct Control {
        ControlInfo info;
        sOPCNode* node = nullptr;
        const TSET4TMParams* entry = nullptr;
        int32_t slot = 0;  // the meter's slot
        int32_t tag = 0;
        int8_t error_sent = -1;  // the error mark last queued: -1 none, 0 good, 1 bad
    };

    void Run();
    // Main thread: the controls of the address space with their catalogue entries and meters.
    void Build_Controls();
    void Try_Connect();
    void On_Connected(int code, const std::string& reason);
    void On_Message(const std::string& topic, const std::string& payload);
    void Lose(const std::string& reason);
    // What of a control waits to be published.
    enum Pending : uint8_t { kValue = 1, kMeta = 2, kDiscovery = 4 };
    struct Outgoing {
        Message message;
        bool retain = true;
    };
    void Mark(std::size_t position, uint8_t kinds);
    // The feed's changes: the value of each listed control waits.
    void Mark_Changed(const std::vector<std::size_t>& positions);
    void Queue_Full_State();
    // The messages of what waits of a control, made from the tables now (guard's read side held):
    // the value, with its error mark when that moved.
    void Add_Messages(const Tables& tables, std::size_t position, std::vector<Outgoing>& out);
    void Drain();
    void Set_Status(BrokerState state, const std::string& reason);

    const MqttSettings settings_;
    sOPC& root_;
    const TagContext context_;
    const Log log_;
    const TopicNames names_;

    std::vector<Control> controls_;
    std::vector<DeviceInfo> devices_;
    std::vector<std::size_t> device_of_control_;
    std::vector<std::size_t> first_control_of_device_;  // controls of a meter are side by side
    std::unordered_map<std::string, sOPCNode*> poll_node_of_meter_;
    std::shared_ptr<const Catalogue> catalogue_;
    std::unique_ptr<NodeWatch> watch_;
    // What waits while the broker is away or busy: at most one entry per control and per other
    // topic (status, meter meta), however long it is away.
    std::vector<uint8_t> pending_;           // Pending kinds, per control
    std::deque<std::size_t> pending_order_;  // controls with something pending, first marked first
    LatestValues others_;
    LinkEvents events_;
    const LinkFactory make_link_;
    std::unique_ptr<BrokerLink> link_;
    bool connected_ = false;
    bool refused_ = false;  // the broker refused the link's connection
    std::size_t outstanding_ = 0;
    ReconnectDelay delay_;
    std::chrono::steady_clock::time_point next_attempt_{};
    std::string logged_;  // the last status line logged

    mutable std::mutex status_lock_;
    BrokerStatus status_;  // guarded by status_lock_

    std::mutex stop_lock_;
    std::condition_variable stop_changed_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
    std::thread thread_;
};

}  // namespace trelmo
