#pragma once
// What waits to be published: at most one payload per topic, the latest put, in the order the
// topics first came. A broker that stays away for hours costs no more than one entry per topic.
// Used by the publisher's thread alone.

#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

namespace trelmo {

struct Message {
    std::string topic;
    std::string payload;
};

class LatestValues {
  public:
    // Replaces the payload waiting for the topic, keeping its place; else queues it last.
    void Put(std::string topic, std::string payload);
    // Up to `most` messages from the front, in order; they no longer wait.
    std::vector<Message> Take(std::size_t most);
    std::size_t Size() const { return waiting_.size(); }
    bool Empty() const { return waiting_.empty(); }

  private:
    std::list<Message> waiting_;
    std::unordered_map<std::string, std::list<Message>::iterator> by_topic_;
};

}  // namespace trelmo
