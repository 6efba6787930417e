/*
 * Checks the task allocator's bookkeeping, reallocation and failure switch, and the strings and
 * arrays built on it. Tests read the statistics before and after a step and compare the
 * differences, because the counters cover the whole process. The failure switch is shared state
 * too: it makes chosen allocations return null until it is used up or cleared, and the fixture
 * clears it after each test.
 */
#include "platform/com/task_allocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/opc_types.h"
#include "tests/platform/com/leak_check.h"

namespace platform {
namespace {

using TaskAllocator = LeakCheckedTest;

TEST_F(TaskAllocator, CountsLiveBlocksAndBytes) {
    const TaskAllocatorStats before = GetTaskAllocatorStats();
    void* a = CoTaskMemAlloc(10);
    void* b = CoTaskMemAlloc(0);  // a real block all the same
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Callers may place a structure of any ordinary type in the block, so it needs the strictest
    // standard alignment.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % alignof(std::max_align_t), 0u);
    TaskAllocatorStats now = GetTaskAllocatorStats();
    EXPECT_EQ(now.live_blocks, before.live_blocks + 2);
    // Only requested bytes are counted: 10 + 0 gives 10, while the empty request still counts as a
    // block.
    EXPECT_EQ(now.live_bytes, before.live_bytes + 10);
    EXPECT_EQ(now.allocations, before.allocations + 2);
    CoTaskMemFree(a);
    CoTaskMemFree(b);
    CoTaskMemFree(nullptr);
    now = GetTaskAllocatorStats();
    EXPECT_EQ(now.live_blocks, before.live_blocks);
    EXPECT_EQ(now.live_bytes, before.live_bytes);
}

TEST_F(TaskAllocator, ReallocKeepsContent) {
    auto* p = static_cast<char*>(CoTaskMemAlloc(4));
    std::memcpy(p, "abcd", 4);
    p = static_cast<char*>(CoTaskMemRealloc(p, 100));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, "abcd", 4), 0);
    // Shrinking keeps the leading bytes that still fit, here the first two of four.
    p = static_cast<char*>(CoTaskMemRealloc(p, 2));
    EXPECT_EQ(std::memcmp(p, "ab", 2), 0);
    CoTaskMemFree(p);
}

TEST_F(TaskAllocator, FailedReallocLeavesTheBlock) {
    auto* p = static_cast<char*>(CoTaskMemAlloc(4));
    std::memcpy(p, "abcd", 4);
    // No allocation passes first and one fails, so the reallocation below is the one refused.
    SetTaskAllocatorFailure(0, 1);
    EXPECT_EQ(CoTaskMemRealloc(p, 100), nullptr);
    EXPECT_EQ(std::memcmp(p, "abcd", 4), 0);
    // After a refused reallocation the caller still owns the old block and must free it.
    CoTaskMemFree(p);
}

TEST_F(TaskAllocator, FailureSwitchFailsTheNamedAllocations) {
    struct Case {
        // The number of allocations that pass before the switch begins to refuse; the next field
        // says how many it then refuses. With 2 and 1 the third of six fails and the fourth passes
        // again.
        uint64_t succeed;
        uint64_t fail;
        std::vector<bool> expected;  // outcome of six allocations in a row
    };
    const Case cases[] = {
        {0, 1, {false, true, true, true, true, true}},
        {0, 2, {false, false, true, true, true, true}},
        {2, 1, {true, true, false, true, true, true}},
        {3, kFailForever, {true, true, true, false, false, false}},
        {0, 0, {true, true, true, true, true, true}},
    };
    for (const auto& c : cases) {
        const uint64_t failures_before = GetTaskAllocatorStats().failures;
        std::vector<bool> outcome;
        {
            ScopedTaskAllocatorFailure failing(c.succeed, c.fail);
            for (int i = 0; i < 6; ++i) {
                void* p = CoTaskMemAlloc(8);
                outcome.push_back(p != nullptr);
                // A refused allocation passes null here, which the allocator accepts as nothing to
                // free.
                CoTaskMemFree(p);
            }
        }
        EXPECT_EQ(outcome, c.expected) << "succeed " << c.succeed << " fail " << c.fail;
        const auto refused = static_cast<uint64_t>(std::count(outcome.begin(), outcome.end(), false));
        // The counter must rise by exactly the refusals seen: 3 for the case that fails forever
        // after three successes, 0 for the case with nothing to fail.
        EXPECT_EQ(GetTaskAllocatorStats().failures - failures_before, refused);
        void* after = CoTaskMemAlloc(8);  // the switch is off again
        EXPECT_NE(after, nullptr);
        CoTaskMemFree(after);
    }
}

TEST_F(TaskAllocator, ArraysAreZeroFilled) {
    const size_t bytes_before = GetTaskAllocatorStats().live_bytes;
    OPCITEMSTATE* states = CoTaskMemAllocArray<OPCITEMSTATE>(3);
    ASSERT_NE(states, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(states[i].hClient, 0u);
        EXPECT_EQ(states[i].vDataValue.vt, VT_EMPTY);
    }
    EXPECT_EQ(GetTaskAllocatorStats().live_bytes - bytes_before, sizeof(OPCITEMSTATE) * 3);
    CoTaskMemFree(states);
    // The byte size of this many elements does not fit in size_t. It must give null rather than a
    // block of the wrapped size.
    EXPECT_EQ(CoTaskMemAllocArray<HRESULT>(SIZE_MAX / 2), nullptr);
}

TEST_F(TaskAllocator, StringsComeFromTheTaskAllocator) {
    const TaskAllocatorStats before = GetTaskAllocatorStats();
    BSTR b = SysAllocString(u"Good");
    LPWSTR s = CoTaskStrDup(u"Seb3");
    EXPECT_EQ(GetTaskAllocatorStats().live_blocks, before.live_blocks + 2);
    // Strings draw on the same allocator, so the switch makes them return null as well; it stays
    // on until it is cleared.
    SetTaskAllocatorFailure(0, kFailForever);
    EXPECT_EQ(SysAllocString(u"x"), nullptr);
    EXPECT_EQ(CoTaskStrDupUtf8("x"), nullptr);
    ClearTaskAllocatorFailure();
    SysFreeString(b);
    CoTaskMemFree(s);
}

TEST_F(TaskAllocator, BstrKeepsLengthAndEmbeddedZeros) {
    const char16_t text[] = {u'a', 0, u'b'};
    BSTR b = SysAllocStringLen(text, 3);
    EXPECT_EQ(SysStringLen(b), 3u);
    // Three characters of two bytes each; neither length includes the terminator.
    EXPECT_EQ(SysStringByteLen(b), 6u);
    EXPECT_EQ(BstrView(b), std::u16string_view(text, 3));
    EXPECT_EQ(b[3], 0);  // zero-terminated for callers that read it as a plain string
    SysFreeString(b);

    // With no source text the two characters are zero-filled, so the length is 2 although a plain
    // string reader would see nothing.
    BSTR blank = SysAllocStringLen(nullptr, 2);
    EXPECT_EQ(BstrView(blank), std::u16string_view(u"\0\0", 2));
    SysFreeString(blank);

    // A null source gives a null BSTR rather than an allocated empty one, and the length call
    // reads null as 0.
    EXPECT_EQ(SysAllocString(static_cast<const OLECHAR*>(nullptr)), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
}

TEST(TaskAllocatorDeathTest, FreeingAForeignPointerStopsTheProcess) {
    BSTR b = SysAllocString(u"text");
    // A BSTR points past its length prefix, so it is not a block of its own.
    EXPECT_DEATH(CoTaskMemFree(b), "not a live task allocator block");
    // EXPECT_DEATH runs its statement in a child process, so the string is still live here and
    // must be freed.
    SysFreeString(b);
}

}  // namespace
}  // namespace platform
