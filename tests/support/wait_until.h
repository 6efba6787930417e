#pragma once
// Waiting for something another process does (a file, a log line): look again every 50 ms until it
// holds or the patience runs out.

#include <chrono>
#include <functional>
#include <thread>

namespace testsupport {

// True as soon as `condition` holds; false when it still does not after `patience`.
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds patience) {
    constexpr std::chrono::milliseconds kStep{50};
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kStep);
    }
}

}  // namespace testsupport
