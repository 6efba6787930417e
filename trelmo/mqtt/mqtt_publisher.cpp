/*
 * Keeps the controls of the address space published on an MQTT broker and turns poll requests into
 * writes. Run holds the thread: it has Build_Controls executed through run_on_main, then loops
 * through connecting, refreshing the watch, draining what waits and stepping the link. Changes and
 * new connections set marks, and Drain turns marks into messages when the window has room. The
 * link reports back through events_, whose handlers move connected_, refused_ and outstanding_.
 * Status_ is shared with other threads under status_lock_, and stop_ and ended_ carry the shutdown
 * between Stop and Run.
 */
#include "trelmo/mqtt/mqtt_publisher.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/com/variant.h"
#include "trelmo/model/table_bounds.h"
#include "trelmo/mqtt/mosquitto_link.h"
#include "trelmo/web/value_text.h"

namespace trelmo {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Opros_DEV and Date_Last_opros have no catalogue entry of their type.
const TSET4TMParams& Date_Entry() {
    // Built once and kept for the life of the program, because each date control stores a pointer
    // to it.
    static const TSET4TMParams entry = [] {
        TSET4TMParams date;
        date.vtDataType = kVtDate;
        return date;
    }();
    return entry;
}

// Writability is tested first, so a writable tag becomes a switch whatever its data type.
ControlType Type_Of(platform::VARTYPE type, bool writable) {
    if (writable)
        return ControlType::Switch;
    return type == platform::VT_BSTR || type == platform::VT_DATE ? ControlType::Text : ControlType::Value;
}

// With RTU_TCP 1, Port "gw" and PortTCP 502 the result is "gw:502"; with another RTU_TCP it is
// Port alone.
std::string Channel_Of(const TSET4TM& meter) {
    return meter.RTU_TCP == 1 ? meter.Port + ":" + std::to_string(meter.PortTCP) : meter.Port;
}

}  // namespace

std::string Broker_Status_Text(const BrokerStatus& status, const MqttSettings& settings) {
    const std::string broker = settings.Host + ":" + std::to_string(settings.Port);
    switch (status.state) {
        case BrokerState::Off:
            return "MQTT: off";
        case BrokerState::Connecting:
            return "MQTT: connecting to " + broker;
        case BrokerState::Connected:
            return "MQTT: connected to " + broker;
        case BrokerState::Refused:
            return "MQTT: " + broker + " refused the connection: " + status.reason;
        case BrokerState::Lost:
            break;
    }
    return "MQTT: no connection to " + broker + ": " + status.reason;
}

// The members are initialised in the order of their declaration, settings_ before names_ and
// delay_. These read the member, since the parameter has been moved from by then.
MqttPublisher::MqttPublisher(MqttSettings settings, sOPC& root, TagContext context, Log log,
                             LinkFactory make_link)
    : settings_(std::move(settings)),
      root_(root),
      context_(std::move(context)),
      log_(std::move(log)),
      names_{settings_.Prefix},
      make_link_(make_link
                     ? std::move(make_link)
                     : [](const MqttSettings& settings, LinkEvents& events) -> std::unique_ptr<BrokerLink> {
          return std::make_unique<MosquittoLink>(settings, events);
      }),
      delay_(seconds(settings_.ReconnectMin), seconds(settings_.ReconnectMax)) {
    // The handlers capture this, and MosquittoLink keeps references to settings_ and events_. Both
    // are declared before link_, so they are destroyed after it; keep that order.
    events_.connected = [this](int code, const std::string& reason) { On_Connected(code, reason); };
    // The count is unsigned: a decrement at zero would wrap to a huge number, and Drain would take
    // the window for full.
    events_.published = [this] {
        if (outstanding_ > 0)
            --outstanding_;
    };
    events_.message = [this](const std::string& topic, const std::string& payload) {
        On_Message(topic, payload);
    };
}

// After Stop the thread is no longer joinable and nothing is done here. Otherwise this waits for
// the thread without serving main-thread calls, which is the part of Stop.
MqttPublisher::~MqttPublisher() {
    if (thread_.joinable()) {
        stop_ = true;
        stop_changed_.notify_all();
        thread_.join();
    }
}

// The status is set before the thread exists, so a caller sees "connecting" at once. A publisher
// runs once: stop_ is not cleared again, and assigning to a thread that is still joinable would
// terminate the program.
void MqttPublisher::Start() {
    Set_Status(BrokerState::Connecting, "");
    thread_ = std::thread([this] { Run(); });
}

void MqttPublisher::Stop(const std::function<void()>& serve) {
    if (!thread_.joinable())
        return;
    {
        // Taken so that the flag cannot change between the check of the predicate in Run and its
        // going to sleep, which would lose the notification.
        const std::lock_guard lock(stop_lock_);
        stop_ = true;
    }
    stop_changed_.notify_all();
    // The thread may wait for the main thread (the tree's build, a poll request): serve it.
    while (!ended_.load()) {
        serve();
        std::unique_lock lock(stop_lock_);
        // The wait is cut at 5 ms so that serve runs again soon for a call the thread makes in the
        // meantime; the end of the thread wakes it earlier.
        stop_changed_.wait_for(lock, milliseconds(5), [this] { return ended_.load(); });
    }
    thread_.join();
}

BrokerStatus MqttPublisher::Status() const {
    const std::lock_guard lock(status_lock_);
    return status_;
}

void MqttPublisher::Set_Status(BrokerState state, const std::string& reason) {
    {
        // The lock must be released before Status_Text below, which takes the same non-recursive
        // mutex through Status.
        const std::lock_guard lock(status_lock_);
        status_ = BrokerStatus{state, reason};
    }
    // A broker that keeps refusing for the same reason is said once, not at every attempt.
    const std::string line = Status_Text();
    // Connecting neither logs nor replaces logged_. Refused, Connecting, Refused with one reason
    // therefore gives one line, while a Connected in between makes the next refusal a new line.
    if (state != BrokerState::Connecting && line != logged_) {
        logged_ = line;
        log_(line);
    }
}

void MqttPublisher::Run() {
    try {
        root_.InitAddressSpace();
        bool built = false;
        context_.run_on_main([&] {
            Build_Controls();
            built = true;
        });
        // If the callable was not run, watch_ stays null, the loop below is skipped and the thread
        // goes straight to its end.
        if (built) {
            std::vector<sOPCNode*> nodes;
            nodes.reserve(controls_.size());
            for (const Control& control : controls_)
                nodes.push_back(control.node);
            // The nodes go in the order of controls_, because Mark_Changed uses the positions the
            // watch reports as indexes into controls_ and pending_.
            watch_ = root_.Watch(std::move(nodes));
            pending_.assign(controls_.size(), 0);
        }
    } catch (const std::exception& error) {
        log_(std::string("MQTT: no address space to publish: ") + error.what());
    }
    std::vector<std::size_t> changed;
    auto next_refresh = context_.clock.Monotonic();
    while (watch_ && !stop_) {
        const auto now = context_.clock.Monotonic();
        // The link is tried only when none exists; Lose removes the old one and sets
        // next_attempt_.
        if (!link_ && now >= next_attempt_)
            Try_Connect();
        // The feed at its own pace: the network steps in between come as fast as the broker acknowledges.
        if (now >= next_refresh) {
            next_refresh = now + kStep;
            watch_->Refresh(changed);
            Mark_Changed(changed);
        }
        if (connected_)
            Drain();
        // With 40 ms left to the next refresh the wait is 40 ms; 0.4 ms is cut to 0 by the cast
        // and raised to 1, so the loop does not spin.
        const auto wait =
            std::clamp(std::chrono::duration_cast<milliseconds>(next_refresh - now), milliseconds(1), kStep);
        if (link_) {
            // Both outcomes are handled here, after Step has returned, because Lose destroys the
            // link. For a refusal the reason is empty, as Lose leaves the status alone then.
            if (const std::optional<std::string> lost = link_->Step(wait))
                Lose(*lost);
            else if (refused_)
                Lose("");
        } else {
            std::unique_lock lock(stop_lock_);
            stop_changed_.wait_for(lock, wait, [this] { return stop_.load(); });
        }
    }
    // A broker sends the will only when a connection ends without a proper disconnect, so an
    // orderly stop has to publish "offline" itself, before Close.
    if (link_ && connected_) {
        link_->Publish(names_.Status(), "offline", settings_.Qos, true);
        link_->Close(seconds(2));
    }
    link_.reset();
    {
        // Set under the lock that Stop waits with, so that the notification below cannot fall
        // between its check and its sleep.
        const std::lock_guard lock(stop_lock_);
        ended_ = true;
    }
    stop_changed_.notify_all();
}

void MqttPublisher::Build_Controls() {
    catalogue_ = context_.catalogue();
    if (!catalogue_)
        return;
    const Tables& tables = context_.tables;
    const auto node_of = [this](int32_t ident) -> sOPCNode* {
        const int32_t index = root_.GetIndexOfNode(ident);
        return index < 0 ? nullptr : root_.Nodes()[static_cast<std::size_t>(index)].get();
    };
    // Slots count from 1. A meter whose branch is not in the address space is left out, so a
    // device index is not the slot less one.
    for (std::size_t i = 1; i <= MeterCount(tables); ++i) {
        const TSET4TM& meter = tables.Meters[i];
        const sOPCNode* branch = node_of(meter.Nachalo_Tag_OPC);
        if (branch == nullptr)
            continue;
        const std::string& name = branch->stItemDataID;
        devices_.push_back(DeviceInfo{name, meter.Rus_Name, meter.Adress_SEB_2, Channel_Of(meter)});
        // Noted before the leaves are added: starts of 0 and 5 mean that device 0 has controls 0
        // to 4. A meter without leaves gets the same start as the next one.
        first_control_of_device_.push_back(controls_.size());
        std::vector<std::pair<int32_t, const TSET4TMParams*>> tags = {
            {meter.Alarm_Tag_OPC, &(*catalogue_)[0]}};
        for (int32_t j = 1; j <= SelectedCount(meter); ++j) {
            const auto index = static_cast<std::size_t>(j);
            tags.emplace_back(meter.Num_Of_Tags_Which_IN_Opros[index],
                              &(*catalogue_)[meter.Numbers_Of_Params_Which_IN_Opros[index]]);
        }
        // The null entry tells Add_Messages to publish this tag as "0" or "1" instead of
        // formatting it by the catalogue.
        tags.emplace_back(meter.opros_ch_Tag_OPC, nullptr);
        tags.emplace_back(meter.date_opros_ch_Tag_OPC, &Date_Entry());
        int order = 0;
        for (const auto& [tag, entry] : tags) {
            sOPCNode* leaf = node_of(tag);
            if (leaf == nullptr)
                continue;
            const bool writable = (leaf->dwAccessRights & platform::OPC_WRITEABLE) != 0;
            Control& control = controls_.emplace_back();
            control.node = leaf;
            control.entry = entry;
            control.slot = static_cast<int32_t>(i);
            control.tag = tag;
            control.info.meter = name;
            control.info.tag = leaf->stItemDataID;
            control.info.title =
                entry != nullptr && !entry->Comment.empty() ? entry->Comment : leaf->stItemDataID;
            control.info.units = entry != nullptr ? Catalogue_Units(entry->Comment) : "";
            control.info.type = Type_Of(leaf->vtCanonicalDataType, writable);
            control.info.readonly = !writable;
            // Counts only the leaves that were found, so the numbers of a meter have no gaps.
            control.info.order = order++;
            device_of_control_.push_back(devices_.size() - 1);
            if (writable)
                poll_node_of_meter_[name] = leaf;
        }
    }
}

void MqttPublisher::Try_Connect() {
    Set_Status(BrokerState::Connecting, "");
    try {
        link_ = make_link_(settings_, events_);
    } catch (const std::exception& error) {
        Lose(error.what());
        return;
    }
    // link_ is already assigned when Connect is called, as On_Connected uses it to subscribe.
    if (const std::optional<std::string> failure = link_->Connect(names_.Status()))
        Lose(*failure);
}

void MqttPublisher::On_Connected(int code, const std::string& reason) {
    if (code != 0) {
        Set_Status(BrokerState::Refused, reason);
        // The link goes after the step; it must not go inside its own callback.
        refused_ = true;
        return;
    }
    delay_.Connected();
    connected_ = true;
    // Messages handed to an earlier link will not be reported by this one; keeping their count
    // would narrow the window for good.
    outstanding_ = 0;
    link_->Subscribe(names_.Poll_Requests(), settings_.Qos);
    Set_Status(BrokerState::Connected, "");
    Queue_Full_State();
}

// The back-off advances only when the attempt never connected: with limits of 1 and 60 seconds the
// waits are 1, 2, 4, 8, 16, 32, 60 and then 60. connected_ is cleared last because that choice
// reads it.
void MqttPublisher::Lose(const std::string& reason) {
    link_.reset();
    // A refusal was said with the broker's reason; the end of that connection adds nothing.
    if (!std::exchange(refused_, false))
        Set_Status(BrokerState::Lost, reason);
    // A connection that held is tried again at once, a failed attempt after the back-off.
    next_attempt_ = context_.clock.Monotonic() + (connected_ ? milliseconds(0) : delay_.Failed());
    connected_ = false;
}

void MqttPublisher::On_Message(const std::string& topic, const std::string& payload) {
    // A topic of another form and an unknown meter both end as "not found", and only the exact
    // payload "1" passes.
    const std::optional<std::string> meter = names_.Poll_Request_Meter(topic);
    const auto found = meter ? poll_node_of_meter_.find(*meter) : poll_node_of_meter_.end();
    if (found == poll_node_of_meter_.end() || payload != "1") {
        // Quoted and cut short: whoever may publish there must not write lines of the log.
        log_("MQTT: ignored " + Json_Text(payload.substr(0, 64)) + " on " + Json_Text(topic.substr(0, 256)));
        return;
    }
    const platform::Variant request(true);
    root_.ItemWrite(*found->second, request.get(), "", platform::VT_BOOL);
}

// A position is in pending_order_ exactly once while its kinds are not zero. A value mark (1)
// followed by a meta mark (2) gives 3 and still one place in the queue.
void MqttPublisher::Mark(std::size_t position, uint8_t kinds) {
    if (pending_[position] == 0)
        pending_order_.push_back(position);
    pending_[position] |= kinds;
}

void MqttPublisher::Mark_Changed(const std::vector<std::size_t>& positions) {
    for (const std::size_t position : positions) {
        Mark(position, kValue);
        // A bad value reads as no link while the meter's "Alarm" is 1: an alarm that moved changes
        // the text of the meter's bad values too.
        if (controls_[position].entry != &(*catalogue_)[0])
            continue;
        const std::size_t device = device_of_control_[position];
        // The controls of a device end where those of the next begin; the last device runs to the
        // end of controls_.
        const std::size_t end = device + 1 < first_control_of_device_.size()
                                    ? first_control_of_device_[device + 1]
                                    : controls_.size();
        for (std::size_t i = first_control_of_device_[device]; i < end; ++i)
            Mark(i, kValue);
    }
}

void MqttPublisher::Queue_Full_State() {
    others_.Put(names_.Status(), "online");
    for (const DeviceInfo& device : devices_)
        others_.Put(names_.Device_Meta(device.name), Device_Meta_Json(device));
    const uint8_t kinds = kValue | kMeta | (settings_.Discovery ? kDiscovery : 0);
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        // Differs from both 0 and 1, so the next value takes its error mark along even if the
        // quality has not moved.
        controls_[i].error_sent = -1;
        Mark(i, kinds);
    }
}

void MqttPublisher::Add_Messages(const Tables& tables, std::size_t position, std::vector<Outgoing>& out) {
    Control& control = controls_[position];
    // Cleared as a whole, so Drain has to remove the position from the queue right after this
    // call; a later Mark then queues it anew.
    const uint8_t kinds = std::exchange(pending_[position], 0);
    const ControlInfo& info = control.info;
    if ((kinds & kMeta) != 0)
        out.push_back({{names_.Meta(info.meter, info.tag), Control_Meta_Json(info)}, true});
    if ((kinds & kDiscovery) != 0 && info.type != ControlType::Switch)
        out.push_back({{Discovery_Topic(settings_.ClientId, info),
                        Discovery_Config_Json(names_, settings_.ClientId, info,
                                              devices_[device_of_control_[position]])},
                       true});
    if ((kinds & kValue) == 0)
        return;
    const auto t = static_cast<std::size_t>(control.tag);
    const auto slot = static_cast<std::size_t>(control.slot);
    // Checked before any indexing. A negative tag turns into a huge size_t and fails here too, and
    // the control goes out as kNoData with the error mark.
    const bool known = slot < tables.Meters.size() && t < tables.Tags.size() && t < tables.Values.size();
    const bool good = known && tables.Tags[t].Quality == kQualityGood;
    std::string text;
    if (!known)
        text = kNoData;
    else if (control.entry == nullptr)
        text = good && tables.Values[t] != 0 ? "1" : "0";
    else
        text = Value_Text(tables, *control.entry, tables.Meters[slot], control.tag);
    out.push_back({{names_.Control(info.meter, info.tag), std::move(text)}, settings_.Retain});
    // Going from good to bad sends "r" once, further bad values send no mark, and the return to
    // good sends the empty one.
    const int8_t error = good ? 0 : 1;
    if (error != control.error_sent) {
        control.error_sent = error;
        out.push_back({{names_.Error(info.meter, info.tag), good ? "" : "r"}, settings_.Retain});
    }
}

void MqttPublisher::Drain() {
    // The last control may add several messages and carry the count slightly past kWindow. Testing
    // with >= keeps the subtraction below from wrapping.
    if (outstanding_ >= kWindow)
        return;
    const std::size_t room = kWindow - outstanding_;
    std::vector<Outgoing> out;
    // One control makes at most four messages (meta, discovery, value, error), and the last is
    // begun only while there is room.
    out.reserve(room + 4);
    for (Message& message : others_.Take(room))
        out.push_back({std::move(message), true});
    // The read lock covers only the making of the messages and is released before they are handed
    // to the link.
    if (out.size() < room && !pending_order_.empty()) {
        // The values as they are now: whatever changed since the mark, the latest goes out.
        const auto lock = context_.guard.Read();
        while (out.size() < room && !pending_order_.empty()) {
            Add_Messages(context_.tables, pending_order_.front(), out);
            pending_order_.pop_front();
        }
    }
    // A message the link does not take is not kept: the link is going, and the next connection
    // starts with the full state.
    for (const Outgoing& message : out)
        if (link_->Publish(message.message.topic, message.message.payload, settings_.Qos, message.retain))
            ++outstanding_;
}

}  // namespace trelmo
