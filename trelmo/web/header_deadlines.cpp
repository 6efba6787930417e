/*
 * Holds every deadline twice, by descriptor in due_ and by time in by_time_, so one connection can
 * be forgotten by number and the late ones taken from the front. Each change updates both maps.
 */
#include "trelmo/web/header_deadlines.h"

namespace trelmo {

bool HeaderDeadlines::Await(int fd, TimePoint due) {
    // An earlier deadline goes first: emplace would leave the old entry in due_ as it was.
    Forget(fd);
    due_.emplace(fd, due);
    by_time_.emplace(due, fd);
    // Among equal times the one added first stays in front, so a later one returns false.
    return by_time_.begin()->second == fd && by_time_.begin()->first == due;
}

void HeaderDeadlines::Forget(int fd) {
    const auto found = due_.find(fd);
    if (found == due_.end())
        return;
    auto [first, last] = by_time_.equal_range(found->second);
    for (; first != last; ++first) {
        if (first->second == fd) {
            by_time_.erase(first);
            break;
        }
    }
    due_.erase(found);
}

std::vector<int> HeaderDeadlines::Take_Late(TimePoint now) {
    std::vector<int> late;
    while (!by_time_.empty() && by_time_.begin()->first <= now) {
        late.push_back(by_time_.begin()->second);
        due_.erase(by_time_.begin()->second);
        by_time_.erase(by_time_.begin());
    }
    return late;
}

std::optional<HeaderDeadlines::TimePoint> HeaderDeadlines::Earliest() const {
    if (by_time_.empty())
        return std::nullopt;
    return by_time_.begin()->first;
}

}  // namespace trelmo
