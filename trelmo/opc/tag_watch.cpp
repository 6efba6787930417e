// The watch the group ticks read through. A tick that found nothing new in a node's tag cells, and
// no change of the node since, would only compare the same cells with the same value again; so it
// reads a node again only when one of them moved, scanning a dense array of what each node was
// last brought up to instead of locking every node.

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "trelmo/opc/tag_cell.h"
#include "trelmo/opc/tag_handlers.h"

namespace trelmo {
namespace {

uint64_t Bits(double value) {
    return std::bit_cast<uint64_t>(value);
}

class TagWatch final : public NodeWatch {
  public:
    TagWatch(const TagContext& context, std::vector<sOPCNode*> nodes, std::function<void(sOPCNode&)> failed)
        : context_(context), nodes_(std::move(nodes)), failed_(std::move(failed)), texts_(nodes_.size()) {
        seen_.reserve(nodes_.size());
        for (const sOPCNode* node : nodes_)
            seen_.push_back(Seen{.changes = &node->Changes(), .tag = node->Ident});
    }

    void Refresh(std::vector<std::size_t>& changed) override {
        struct : NodeReader {
            void Take(std::size_t, sOPCNodeValue&) override {}
        } none;
        Refresh(changed, none);
    }

    void Refresh(std::vector<std::size_t>& changed, NodeReader& reader) override {
        changed.clear();
        pending_count_ = 0;
        {
            const auto lock = context_.guard.Read();
            const Tables& tables = context_.tables;
            const std::size_t size =
                std::min({tables.Values.size(), tables.StrValues.size(), tables.Tags.size()});
            for (std::size_t i = 0; i < seen_.size(); ++i) {
                if (i + kCellsAhead < seen_.size())
                    Prefetch_Cells(tables, size, seen_[i + kCellsAhead].tag);
                const Seen& seen = seen_[i];
                if (seen.settled && seen.changes->load(std::memory_order_acquire) == seen.count &&
                    Same_Cells(tables, size, seen, texts_[i]))
                    continue;
                // The entries are kept from refresh to refresh, with their text buffers.
                if (pending_count_ == pending_.size())
                    pending_.emplace_back();
                Pending& pending = pending_[pending_count_++];
                pending.index = i;
                pending.found = Read_Cell(tables, seen.tag, pending.cell);
            }
        }
        NodeLocks locks;
        BatchStamp now(context_.clock);
        for (std::size_t k = 0; k < pending_count_; ++k) {
            // The nodes lie apart in memory: fetching a few ahead overlaps the waits for them.
            if (k + kNodesAhead < pending_count_)
                nodes_[pending_[k + kNodesAhead].index]->Prefetch();
            Pending& pending = pending_[k];
            Seen& seen = seen_[pending.index];
            sOPCNode& node = *nodes_[pending.index];
            bool taken = false;
            const auto take = [&](uint32_t changes, sOPCNodeValue& value) {
                if (Listed(seen, changes)) {
                    taken = true;
                    reader.Take(pending.index, value);
                }
            };
            const NodeRefresh after = Refresh(locks, now, node, pending, take, taken);
            seen.value_bits = Bits(pending.cell.value);
            seen.flag = pending.cell.flag;
            seen.type = pending.cell.type;
            if (seen.type == platform::VT_BSTR)
                texts_[pending.index].swap(pending.cell.text);
            seen.settled = after.settled;
            if (Listed(seen, after.changes)) {
                changed.push_back(pending.index);
                if (!taken)
                    node.WithValue(locks, [&](sOPCNodeValue& value) { reader.Take(pending.index, value); });
            }
            seen.count = after.changes;
            seen.refreshed = true;
        }
    }

  private:
    // What the last refresh left of a node.
    struct Seen {
        const std::atomic<uint32_t>* changes = nullptr;
        uint64_t value_bits = 0;
        int32_t tag = 0;
        int32_t flag = 0;
        uint32_t count = 0;  // the node's change count after the refresh
        uint16_t type = 0;
        bool settled = false;  // the node holds these cells and reading them again changes nothing
        bool refreshed = false;
    };
    struct Pending {
        std::size_t index = 0;
        bool found = false;
        TagCell cell;
    };

    // How far ahead to fetch: enough steps to cover a wait for memory.
    static constexpr std::size_t kCellsAhead = 64;
    static constexpr std::size_t kNodesAhead = 16;

    static void Prefetch_Cells(const Tables& tables, std::size_t size, int32_t tag) {
        const auto t = static_cast<std::size_t>(tag);
        if (tag >= 0 && t < size)
            __builtin_prefetch(&tables.Tags[t].Quality);
    }

    // Call with the guard's read side held.
    static bool Same_Cells(const Tables& tables, std::size_t size, const Seen& seen,
                           const std::string& text) {
        const auto t = static_cast<std::size_t>(seen.tag);
        if (seen.tag < 0 || t >= size)
            return false;
        const TIndent& entry = tables.Tags[t];
        return Bits(tables.Values[t]) == seen.value_bits && entry.Quality == seen.flag &&
               entry.vtDataType == seen.type &&
               (seen.type != platform::VT_BSTR || tables.StrValues[t] == text);
    }

    static bool Listed(const Seen& seen, uint32_t changes) {
        return !seen.refreshed || changes != seen.count;
    }

    // A failed read is marked with no lock of the pass held; what `take` throws is no failed read.
    template <class Take>
    NodeRefresh Refresh(NodeLocks& locks, BatchStamp& now, sOPCNode& node, const Pending& pending,
                        const Take& take, const bool& taken) {
        if (pending.found) {
            try {
                return Refresh_Node(locks, now, node, pending.cell, take);
            } catch (...) {
                if (taken)
                    throw;
            }
        }
        locks.Release();
        failed_(node);
        return {node.Changes().load(std::memory_order_acquire), false};
    }

    const TagContext& context_;
    const std::vector<sOPCNode*> nodes_;
    const std::function<void(sOPCNode&)> failed_;
    std::vector<Seen> seen_;
    std::vector<std::string> texts_;  // of text tags, as last refreshed
    std::vector<Pending> pending_;    // the first pending_count_ are this refresh's
    std::size_t pending_count_ = 0;
};

}  // namespace

std::unique_ptr<NodeWatch> Watch_Tags(const TagContext& context, std::vector<sOPCNode*> nodes,
                                      std::function<void(sOPCNode&)> failed) {
    return std::make_unique<TagWatch>(context, std::move(nodes), std::move(failed));
}

}  // namespace trelmo
