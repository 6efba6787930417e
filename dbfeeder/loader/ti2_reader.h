#pragma once
// The blocks of a located "*.TI2" file, read in order. A large file is read on a thread of its own
// while the main thread stores the blocks already read, so a backlog costs little more than its
// inserts.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "dbfeeder/loader/ti_file.h"

namespace dbfeeder {

class TI2_Reader {
  public:
    // `bytes` must outlive the reader.
    TI2_Reader(std::string_view bytes, std::vector<TI2_Span> blocks, TagQuotes quotes);
    ~TI2_Reader();
    TI2_Reader(const TI2_Reader&) = delete;
    TI2_Reader& operator=(const TI2_Reader&) = delete;

    std::size_t Size() const { return items_.size(); }
    // The block at `index`, waiting until it is read; it stays in place while the reader lives.
    const TI2_Item& Item(std::size_t index);
    // Frees a block handed out before and no longer needed (stored), so that a backlog is not held
    // in memory whole and the thread reuses the memory.
    void Release(std::size_t index);

  private:
    void Read_All();

    std::string_view bytes_;
    const std::vector<TI2_Span> blocks_;
    const TagQuotes quotes_;
    std::vector<TI2_Item> items_;
    std::size_t seen_ready_ = 0;  // the main thread's copy of ready_

    std::mutex mutex_;
    std::condition_variable advanced_;
    std::size_t ready_ = 0;       // items before it are read and never touched again by the thread
    std::exception_ptr failure_;  // what stopped the thread (out of memory)
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace dbfeeder
