#pragma once
// A node of the OPC address space: a branch, a leaf or a property. Its identity fields are set while
// the tree is built and read-only afterwards; its value fields change on reads and writes from
// several threads and are reached only through WithValue and Change, one step under the node's lock.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/opc_types.h"
#include "platform/com/variant.h"

namespace trelmo {

inline constexpr int32_t kNodeBranch = 0;
inline constexpr int32_t kNodeLeaf = 1;
inline constexpr int32_t kNodeProperty = 2;

struct sOPCNodeValue {
    bool InitCurrent = false;
    platform::Variant CurrentValue;
    uint16_t Quality = platform::OPC_QUALITY_OUT_OF_SERVICE;
    double LastUpdate = 0;  // local OLE date
    platform::Variant BeforeValue;
};

class sOPCNode;

// Holds node locks for a pass over many nodes, one at a time: nodes that share a lock (those of one
// address space) are locked once for a whole run of them. Nothing that waits, and no other node's
// own step, may run while it holds a lock.
class NodeLocks {
  public:
    NodeLocks() = default;
    ~NodeLocks() { Release(); }
    NodeLocks(const NodeLocks&) = delete;
    NodeLocks& operator=(const NodeLocks&) = delete;

    void Release() {
        if (held_ != nullptr)
            held_->unlock();
        held_ = nullptr;
    }

  private:
    friend class sOPCNode;
    void Hold(std::mutex& lock) {
        if (held_ == &lock)
            return;
        Release();
        lock.lock();
        held_ = &lock;
    }

    std::mutex* held_ = nullptr;
};

class sOPCNode {
  public:
    // `changes` counts the changes of the node's value; it lives beside the counters of the other
    // nodes, so a pass over thousands of nodes finds the changed ones without touching the rest.
    // `lock` guards the value fields; the nodes of one address space share it, since their steps are
    // short and a pass over many of them then locks once. Without one the node has its own.
    sOPCNode(std::atomic<uint32_t>& changes, std::mutex& lock) : value_lock_(&lock), changes_(&changes) {}
    explicit sOPCNode(std::atomic<uint32_t>& changes) : sOPCNode(changes, own_lock_) {}
    sOPCNode(const sOPCNode&) = delete;
    sOPCNode& operator=(const sOPCNode&) = delete;

    int32_t NodeType = kNodeLeaf;
    int32_t Ident = 0;
    int32_t Parent = 0;
    std::atomic<int32_t> Instance{0};  // items of every group count themselves here
    std::string stItemDataID;
    std::string stItemID;
    std::optional<std::vector<std::string>> slAddressPathList;
    platform::VARTYPE vtCanonicalDataType = platform::VT_EMPTY;
    platform::DWORD dwAccessRights = 0;
    platform::DWORD dwBlobSize = 0;
    platform::BYTE* pBlob = nullptr;
    platform::OPCEUTYPE dwEUType = platform::OPC_NOENUM;
    platform::Variant vEUInfo{int32_t{0}};
    platform::DWORD dwPropertyID = 0;
    std::string stDescription;
    platform::VARTYPE vtPropertyDataType = platform::VT_EMPTY;
    platform::Variant vPropertyData{int32_t{0}};

    // Runs `step` on the value fields under the node's lock, so two readers never interleave. The
    // step leaves CurrentValue, Quality and LastUpdate alone: those change through Change.
    template <class Step>
    decltype(auto) WithValue(Step&& step) {
        const std::lock_guard lock(*value_lock_);
        return step(value_);
    }
    // WithValue inside a pass that holds its locks in `locks`.
    template <class Step>
    decltype(auto) WithValue(NodeLocks& locks, Step&& step) {
        locks.Hold(*value_lock_);
        return step(value_);
    }
    // Runs `step` under the node's lock; a step that returns true has changed CurrentValue, Quality
    // or LastUpdate and is counted. Returns the count as the step left it.
    template <class Step>
    uint32_t Change(Step&& step) {
        NodeLocks locks;
        return Change(locks, step, [](uint32_t, sOPCNodeValue&) {});
    }
    // Change inside a pass, then `after` with that count and the value fields in the same hold of
    // the lock.
    template <class Step, class After>
    uint32_t Change(NodeLocks& locks, Step&& step, After&& after) {
        locks.Hold(*value_lock_);
        uint32_t count = changes_->load(std::memory_order_relaxed);
        // Only the lock's holder counts: a plain store, no locked add.
        if (step(value_))
            changes_->store(++count, std::memory_order_release);
        after(count, value_);
        return count;
    }
    // Asks for the value fields to be fetched ahead of a pass that will reach the node.
    void Prefetch() const {
        __builtin_prefetch(&value_lock_, 1);
        __builtin_prefetch(&value_.BeforeValue, 1);
    }
    // Moves with every counted change: a reader that finds the count it saw before finds the same
    // CurrentValue, Quality and LastUpdate.
    const std::atomic<uint32_t>& Changes() const { return *changes_; }
    // The quality alone, for the items that need no more.
    uint16_t Quality() const {
        const std::lock_guard lock(*value_lock_);
        return value_.Quality;
    }
    // A consistent copy of the value fields.
    sOPCNodeValue Value() const {
        const std::lock_guard lock(*value_lock_);
        return value_;
    }

  private:
    mutable std::mutex own_lock_;
    // What a pass reaches of the node, side by side (pointers, so Prefetch need not read them).
    std::mutex* value_lock_;
    std::atomic<uint32_t>* changes_;
    sOPCNodeValue value_;
};

}  // namespace trelmo
