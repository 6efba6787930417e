/*
 * Keeps waiting messages in a list for their order and a map from topic to list position for quick
 * replacement; both must change together, and list iterators stay valid while other entries come
 * and go.
 */
#include "trelmo/mqtt/latest_values.h"

#include <utility>

namespace trelmo {

void LatestValues::Put(std::string topic, std::string payload) {
    if (const auto found = by_topic_.find(topic); found != by_topic_.end()) {
        found->second->payload = std::move(payload);
        return;
    }
    waiting_.push_back(Message{topic, std::move(payload)});
    by_topic_.emplace(std::move(topic), std::prev(waiting_.end()));
}

std::vector<Message> LatestValues::Take(std::size_t most) {
    std::vector<Message> taken;
    taken.reserve(std::min(most, waiting_.size()));
    while (taken.size() < most && !waiting_.empty()) {
        // Must come before the move below, which takes the topic away.
        by_topic_.erase(waiting_.front().topic);
        taken.push_back(std::move(waiting_.front()));
        waiting_.pop_front();
    }
    return taken;
}

}  // namespace trelmo
