#pragma once
// A Boolean request flag that one thread sets and another reads and clears without a lock.
// Copyable like the plain field it stands for, so records holding it stay plain records.

#include <atomic>

namespace trelmo {

class RequestFlag {
  public:
    RequestFlag(bool value = false) : value_(value) {}
    RequestFlag(const RequestFlag& other) : value_(other.value_.load()) {}
    RequestFlag& operator=(const RequestFlag& other) {
        value_.store(other.value_.load());
        return *this;
    }
    RequestFlag& operator=(bool value) {
        value_.store(value);
        return *this;
    }
    operator bool() const { return value_.load(); }

  private:
    std::atomic<bool> value_;
};

}  // namespace trelmo
