#pragma once
// Shows that a test handed back every task allocator block it was given.

#include <gtest/gtest.h>

#include "platform/com/task_allocator.h"

namespace platform {

class LeakCheckedTest : public ::testing::Test {
  protected:
    void TearDown() override {
        ClearTaskAllocatorFailure();
        const TaskAllocatorStats now = GetTaskAllocatorStats();
        EXPECT_EQ(now.live_blocks, before_.live_blocks) << "task allocator blocks left behind";
        EXPECT_EQ(now.live_bytes, before_.live_bytes);
    }

  private:
    TaskAllocatorStats before_ = GetTaskAllocatorStats();
};

}  // namespace platform
