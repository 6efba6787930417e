/*
 * Parses located blocks into a vector sized beforehand, inline for a small file and on a thread
 * for a large one. The thread publishes its progress in ready_ under the mutex, and Item waits for
 * it. The thread writes only items from ready_ on and the caller touches only items before
 * seen_ready_, so the items themselves need no lock.
 */
#include "dbfeeder/loader/ti2_reader.h"

#include <algorithm>

namespace dbfeeder {
namespace {

// Below this a thread costs more than it saves: the minute's hand-off file of a site stays inline.
constexpr std::size_t kThreadedBlocks = 1000;
// How many blocks the thread reads between reports.
constexpr std::size_t kReportEvery = 64;

}  // namespace

TI2_Reader::TI2_Reader(std::string_view bytes, std::vector<TI2_Span> blocks, TagQuotes quotes)
    : bytes_(bytes), blocks_(std::move(blocks)), quotes_(std::move(quotes)), items_(blocks_.size()) {
    if (items_.size() < kThreadedBlocks) {
        for (std::size_t i = 0; i < items_.size(); ++i)
            items_[i] = Read_Ti2_Block(bytes_, blocks_[i], quotes_);
        ready_ = seen_ready_ = items_.size();
        return;
    }
    // Started last, when the members that Read_All uses are set up.
    thread_ = std::thread([this] { Read_All(); });
}

TI2_Reader::~TI2_Reader() {
    if (!thread_.joinable())
        return;
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    // The thread looks at stop_ only after a batch, so this may wait for up to 64 blocks.
    thread_.join();
}

void TI2_Reader::Read_All() {
    try {
        for (std::size_t i = 0; i < items_.size();) {
            const std::size_t end = std::min(items_.size(), i + kReportEvery);
            for (; i < end; ++i)
                items_[i] = Read_Ti2_Block(bytes_, blocks_[i], quotes_);
            const std::lock_guard lock(mutex_);
            // With 1000 blocks ready_ goes 64, 128, ... 960, 1000.
            ready_ = i;
            advanced_.notify_one();
            if (stop_)
                return;
        }
    } catch (...) {
        const std::lock_guard lock(mutex_);
        // ready_ stays at the last full batch, so items of the broken batch are not handed out.
        failure_ = std::current_exception();
        advanced_.notify_one();
    }
}

const TI2_Item& TI2_Reader::Item(std::size_t index) {
    // Items known to be ready are returned without taking the lock. `index` must be below Size().
    if (index >= seen_ready_) {
        std::unique_lock lock(mutex_);
        advanced_.wait(lock, [&] { return ready_ > index || failure_; });
        // A failure reaches the caller only at the first block that was not published; the blocks
        // before it can still be stored.
        if (ready_ <= index)
            std::rethrow_exception(failure_);
        seen_ready_ = ready_;
    }
    return items_[index];
}

void TI2_Reader::Release(std::size_t index) {
    if (index < seen_ready_)
        items_[index] = TI2_Item{};
}

}  // namespace dbfeeder
