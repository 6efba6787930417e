/*
 * Drives the string and unknown enumerators through their COM interfaces: fetching, skipping,
 * resetting, cloning and running out of memory. Most string tests fetch through the Next helper,
 * which converts the results to UTF-8 and frees them. The fixture compares live allocator blocks
 * before and after each test, so a string that the enumerator or the helper failed to free shows
 * up as a failure.
 */
#include "platform/com/string_enumerator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/task_allocator.h"
#include "platform/com/unknown_enumerator.h"
#include "platform/com/utf16.h"
#include "tests/platform/com/leak_check.h"
#include "tests/platform/com/test_sink.h"

namespace platform {
namespace {

using StringEnumeration = LeakCheckedTest;

const std::vector<std::u16string> kLeaves = {u"Alarm", u"Psum", u"Ua", u"Opros_DEV", u"Date_Last_opros"};

// Asks for celt strings; returns the result and the strings fetched, freeing them.
struct Fetch {
    HRESULT hr;
    std::vector<std::string> strings;
};
Fetch Next(IEnumString* e, ULONG celt) {
    // One slot more than asked for stays null as a guard, which the check at the end reads to
    // detect a write past the count.
    std::vector<LPOLESTR> out(celt + 1, nullptr);
    ULONG fetched = 99;
    const HRESULT hr = e->Next(celt, out.data(), &fetched);
    Fetch result{hr, {}};
    // Ownership of the fetched strings passes to the caller, so each is freed once it has been
    // copied.
    for (ULONG i = 0; i < fetched; ++i) {
        result.strings.push_back(Utf16ToUtf8(WideView(out[i])));
        CoTaskMemFree(out[i]);
    }
    EXPECT_EQ(out[fetched], nullptr) << "nothing written past the fetched count";
    return result;
}

using Strings = std::vector<std::string>;

TEST_F(StringEnumeration, NextWalksToTheEnd) {
    ComPtr<IEnumString> e = MakeStringEnumerator(kLeaves);
    Fetch f = Next(e.Get(), 2);
    EXPECT_EQ(f.hr, S_OK);
    EXPECT_EQ(f.strings, (Strings{"Alarm", "Psum"}));
    f = Next(e.Get(), 1);
    EXPECT_EQ(f.hr, S_OK);
    EXPECT_EQ(f.strings, Strings{"Ua"});
    // Two of the five strings are left: a short fetch still delivers them, and S_FALSE tells the
    // caller that the count was not met.
    f = Next(e.Get(), 100);
    EXPECT_EQ(f.hr, S_FALSE);
    EXPECT_EQ(f.strings, (Strings{"Opros_DEV", "Date_Last_opros"}));
    f = Next(e.Get(), 1);
    EXPECT_EQ(f.hr, S_FALSE);
    EXPECT_TRUE(f.strings.empty());
}

TEST_F(StringEnumeration, EmptyListEndsAtOnce) {
    ComPtr<IEnumString> e = MakeStringEnumerator({});
    const Fetch f = Next(e.Get(), 1);
    EXPECT_EQ(f.hr, S_FALSE);
    EXPECT_TRUE(f.strings.empty());
}

TEST_F(StringEnumeration, ArgumentRules) {
    ComPtr<IEnumString> e = MakeStringEnumerator(kLeaves);
    LPOLESTR one = nullptr;
    EXPECT_EQ(e->Next(1, &one, nullptr), E_INVALIDARG);  // the count is required, even for one
    EXPECT_EQ(one, nullptr);
    ULONG fetched = 99;
    // A count of zero is refused with a code that is not negative, so the caller must look at the
    // fetched count, which is set to 0.
    EXPECT_EQ(e->Next(0, &one, &fetched), RPC_X_ENUM_VALUE_OUT_OF_RANGE);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(e->Next(1, nullptr, &fetched), E_INVALIDARG);
    EXPECT_EQ(e->Clone(nullptr), E_POINTER);
    EXPECT_EQ(Next(e.Get(), 1).strings, Strings{"Alarm"});  // none of that moved the position
}

TEST_F(StringEnumeration, SkipAndReset) {
    ComPtr<IEnumString> e = MakeStringEnumerator(kLeaves);
    EXPECT_EQ(e->Skip(2), S_OK);
    EXPECT_EQ(Next(e.Get(), 1).strings, Strings{"Ua"});
    // Two skipped, one read and two skipped make five, the whole list; reaching the end exactly is
    // still S_OK.
    EXPECT_EQ(e->Skip(2), S_OK);  // exactly to the end
    EXPECT_EQ(Next(e.Get(), 1).hr, S_FALSE);
    EXPECT_EQ(e->Reset(), S_OK);
    // Skipping too far leaves the position at the end instead of where it was, so the following
    // Next finds nothing.
    EXPECT_EQ(e->Skip(6), S_FALSE);
    EXPECT_EQ(Next(e.Get(), 1).hr, S_FALSE);
    // Adding this count to the position would wrap in 32 bits; the skip must still end in S_FALSE.
    EXPECT_EQ(e->Skip(0xFFFFFFFF), S_FALSE);
    e->Reset();
    EXPECT_EQ(Next(e.Get(), 1).strings, Strings{"Alarm"});
}

TEST_F(StringEnumeration, CloneStartsOverAndOutlivesTheOriginal) {
    ComPtr<IEnumString> e = MakeStringEnumerator(kLeaves);
    e->Skip(3);
    ComPtr<IEnumString> clone;
    ASSERT_EQ(e->Clone(clone.ReleaseAndGetAddressOf()), S_OK);
    // This drops the smart pointer's reference; it is not the enumerator's own Reset, which is
    // called with an arrow.
    e.Reset();
    const Fetch f = Next(clone.Get(), 5);
    EXPECT_EQ(f.hr, S_OK);
    EXPECT_EQ(f.strings, (Strings{"Alarm", "Psum", "Ua", "Opros_DEV", "Date_Last_opros"}));
}

TEST_F(StringEnumeration, OutOfMemoryHandsOutNothingAndKeepsThePosition) {
    ComPtr<IEnumString> e = MakeStringEnumerator(kLeaves);
    {
        // Two strings are already allocated when the third fails, so Next has to free them itself;
        // the fixture would report them otherwise.
        ScopedTaskAllocatorFailure failing(2, 1);  // the third string fails
        const Fetch f = Next(e.Get(), 4);
        EXPECT_EQ(f.hr, E_OUTOFMEMORY);
        EXPECT_TRUE(f.strings.empty());
    }
    // The failure scope has ended, so this fetch succeeds and shows that the position stayed at
    // the first string.
    EXPECT_EQ(Next(e.Get(), 1).strings, Strings{"Alarm"});
}

TEST_F(StringEnumeration, UnknownEnumeratorHandsOutReferences) {
    ComPtr<ShutdownSink> a = MakeComObject<ShutdownSink>();
    ComPtr<ShutdownSink> b = MakeComObject<ShutdownSink>();
    ComPtr<IEnumUnknown> e = MakeUnknownEnumerator({a.As<IUnknown>(), b.As<IUnknown>()});
    IUnknown* out[3] = {};
    ULONG fetched = 0;
    EXPECT_EQ(e->Next(3, out, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    // COM identity is compared through IUnknown, as other interface pointers of one object may
    // differ.
    EXPECT_EQ(out[0], a->GetUnknown());
    EXPECT_EQ(out[1], b->GetUnknown());
    EXPECT_EQ(RefsOf(a.Get()), 3u);  // the test, the enumerator's list, the caller
    out[0]->Release();
    out[1]->Release();
    e.Reset();
    EXPECT_EQ(RefsOf(a.Get()), 1u);
}

}  // namespace
}  // namespace platform
