/*
 * Sends values through Codec<T> into a Writer and back out of a Reader, then feeds the readers cut
 * messages and counts that the bytes present cannot back. Decoded strings and blobs belong to the
 * task allocator, so tests compare its statistics before and after, and free a decoded record even
 * when its read failed. NoInterfaces fills the marshaller argument that the codecs take.
 */
#include "platform/com/remote/codecs.h"

#include <gtest/gtest.h>

#include "platform/com/remote/method_table.h"
#include "platform/com/utf16.h"
#include "tests/platform/com_remote/largest_allocation.h"

namespace platform {
namespace {

// Values without interface pointers need no connection.
class NoInterfaces final : public Marshaller {
  public:
    // Puts one zero byte whatever the pointer is, and ReadInterface accepts only that byte, so
    // both sides stay in step and the pointer reads back as null.
    void WriteInterface(Writer& out, IUnknown*, REFIID) override { out.Put<uint8_t>(0); }
    bool ReadInterface(Reader& in, REFIID, void** object) override {
        uint8_t kind = 0;
        *object = nullptr;
        return in.Get(kind) && kind == 0;
    }
};

template <class T>
T RoundTrip(const T& value, NoInterfaces& m) {
    Writer out;
    Codec<T>::Write(out, value, m);
    Reader in(out.bytes());
    T back{};
    // A failed read does not stop the helper, so the caller still gets a value it can free.
    // Whatever the result points to is the caller's to release with Codec<T>::Free.
    EXPECT_TRUE(Codec<T>::Read(in, back, m));
    // Catches a reader that takes fewer bytes than the writer put, which would shift every value
    // after this one in a real message.
    EXPECT_TRUE(in.AtEnd());
    return back;
}

TEST(Codecs, RecordsTravelWithTheirStringsBlobsAndVariants) {
    NoInterfaces m;
    const TaskAllocatorStats before = GetTaskAllocatorStats();
    {
        OPCITEMATTRIBUTES a{};
        a.szItemID = CoTaskStrDup(u"M1.Ua");
        BYTE blob[2] = {7, 9};
        a.dwBlobSize = 2;
        a.pBlob = blob;
        a.vEUInfo.vt = VT_BSTR;
        a.vEUInfo.bstrVal = SysAllocStringLen(u"a\0b", 3);  // embedded zero kept
        a.dwEUType = OPC_ANALOG;
        OPCITEMATTRIBUTES back = RoundTrip(a, m);
        // The zeroed record left this string null, and it has to come back as null, not as an
        // empty string.
        EXPECT_EQ(back.szAccessPath, nullptr);
        EXPECT_EQ(WideView(back.szItemID), u"M1.Ua");
        ASSERT_EQ(back.dwBlobSize, 2u);
        EXPECT_EQ(back.pBlob[1], 9);
        EXPECT_EQ(BstrView(back.vEUInfo.bstrVal), std::u16string_view(u"a\0b", 3));
        EXPECT_EQ(back.dwEUType, OPC_ANALOG);
        Codec<OPCITEMATTRIBUTES>::Free(back);
        a.pBlob = nullptr;  // ours, not the task allocator's
        Codec<OPCITEMATTRIBUTES>::Free(a);
    }
    EXPECT_EQ(GetTaskAllocatorStats().live_blocks, before.live_blocks);
}

TEST(Codecs, DamagedBytesAreRefusedWithoutLeaks) {
    NoInterfaces m;
    const TaskAllocatorStats before = GetTaskAllocatorStats();
    OPCITEMSTATE state{};
    state.vDataValue.vt = VT_BSTR;
    state.vDataValue.bstrVal = SysAllocString(u"value");
    Writer out;
    Codec<OPCITEMSTATE>::Write(out, state, m);
    VariantClear(&state.vDataValue);
    const std::string whole = out.bytes();
    // Tries each length from 0 to one byte short of the whole message. Each cut must be refused,
    // and Free must cope with a record that was filled only up to that point.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        Reader in(std::string_view(whole).substr(0, cut));
        OPCITEMSTATE back{};
        EXPECT_FALSE(Codec<OPCITEMSTATE>::Read(in, back, m)) << cut;
        Codec<OPCITEMSTATE>::Free(back);
    }
    // A length beyond the message never turns into an allocation.
    Writer huge;
    // The same layout as in CountWithBytes: a byte 1 for a pointer that is present, then the
    // length. Here that is 2^63 - 1; as two-byte units plus a terminator it would need 2^64 bytes,
    // which wraps to 0 in 64-bit arithmetic.
    huge.Put<uint8_t>(1);
    huge.Put<uint64_t>(UINT64_MAX / 2);
    Reader in(huge.bytes());
    LPWSTR text = nullptr;
    EXPECT_FALSE(Codec<LPWSTR>::Read(in, text, m));
    EXPECT_EQ(GetTaskAllocatorStats().live_blocks, before.live_blocks);
}

TEST(Codecs, AFilledArrayNeverReceivesMoreThanTheCallerGave) {
    NoInterfaces m;
    using Kind = FillArray<LPWSTR, 0, 2>;
    Writer reply;
    // The reply really holds the three strings it announces, all null, so it can be refused only
    // because the caller has room for two.
    reply.Put<uint64_t>(3);
    LPWSTR none = nullptr;
    for (int i = 0; i < 3; ++i)
        Codec<LPWSTR>::Write(reply, none, m);
    Reader in(reply.bytes());
    LPWSTR caller[2] = {};
    ULONG fetched = 0;
    // Mirrors the arguments of the call: the room in the array, the array itself and the place for
    // the number fetched.
    const std::tuple<ULONG, LPWSTR*, ULONG*> args(2, caller, &fetched);
    Kind::Received received;
    EXPECT_FALSE(received.Read(in, m, caller, args));
}

template <class T>
std::size_t EncodedSize(const T& value) {
    NoInterfaces m;
    Writer out;
    Codec<T>::Write(out, value, m);
    return out.bytes().size();
}

// The counts of arrays are checked against these sizes: one too large would refuse honest calls.
TEST(Codecs, EveryRecordHasAnEncodingOfExactlyItsMinimumWireSize) {
    OPCITEMSTATE state{};
    state.vDataValue.vt = VT_BSTR;  // a null BSTR is the shortest VARIANT
    OPCITEMATTRIBUTES attributes{};
    attributes.vEUInfo.vt = VT_BSTR;
    VARIANT variant{};
    variant.vt = VT_BSTR;
    // Equality matters in both directions: a minimum that is too small would let through counts
    // that the bytes present cannot hold.
    EXPECT_EQ(EncodedSize(OPCITEMDEF{}), Codec<OPCITEMDEF>::kMinWireSize);
    EXPECT_EQ(EncodedSize(OPCITEMRESULT{}), Codec<OPCITEMRESULT>::kMinWireSize);
    EXPECT_EQ(EncodedSize(state), Codec<OPCITEMSTATE>::kMinWireSize);
    EXPECT_EQ(EncodedSize(attributes), Codec<OPCITEMATTRIBUTES>::kMinWireSize);
    EXPECT_EQ(EncodedSize(OPCSERVERSTATUS{}), Codec<OPCSERVERSTATUS>::kMinWireSize);
    EXPECT_EQ(EncodedSize(CONNECTDATA{}), Codec<CONNECTDATA>::kMinWireSize);
    EXPECT_EQ(EncodedSize(variant), Codec<VARIANT>::kMinWireSize);
    EXPECT_EQ(EncodedSize(LPWSTR{}), Codec<LPWSTR>::kMinWireSize);
}

// As many bytes as the count says elements: enough for a count of bytes, far too few for records.
std::string CountWithBytes(uint64_t count) {
    Writer out;
    out.Put<uint8_t>(1);
    out.Put<uint64_t>(count);
    // Grows the writer's own buffer, which works because bytes() gives access to it and not to a
    // copy.
    out.bytes().append(count, '\0');
    return out.bytes();
}

TEST(Codecs, ACountTheBytesPresentCannotHoldIsRefusedBeforeAllocation) {
    NoInterfaces m;
    constexpr uint64_t kCount = 1u << 20;
    const std::string bytes = CountWithBytes(kCount);
    {
        // An array a caller sends, decoded on the serving side.
        InArray<OPCITEMDEF, SizeOf<0>>::Slot slot;
        Reader in(bytes);
        int no_slots = 0;
        // Has to come after bytes was built, since that buffer alone is larger than the bound
        // checked below.
        ResetLargestAllocation();
        EXPECT_FALSE(slot.Decode(in, m, no_slots));
        // The bound is one byte per element, so room for all the elements made ahead of the check
        // would break it, however small an element is.
        EXPECT_LT(LargestAllocation(), kCount);
    }
    {
        // An array a server returns, taken into the task allocator on the calling side.
        const uint64_t allocations = GetTaskAllocatorStats().allocations;
        OPCITEMSTATE* array = nullptr;
        std::size_t count = 0;
        Reader in(bytes);
        EXPECT_FALSE(ArrayOut<OPCITEMSTATE>::Read(in, m, array, count));
        // Compares the number of allocations, not the live blocks, so an array that was allocated
        // and then released on refusal would show up too.
        EXPECT_EQ(GetTaskAllocatorStats().allocations, allocations);
        FreeArray(array, count);
    }
    // Elements that are really there are taken.
    Writer dense;
    dense.Put<uint8_t>(1);
    dense.Put<uint64_t>(3);
    // Empty records have exactly the minimum wire size, so these bytes hold three elements with
    // nothing to spare: a count equal to the limit must still pass.
    for (int i = 0; i < 3; ++i)
        Codec<OPCITEMDEF>::Write(dense, OPCITEMDEF{}, m);
    InArray<OPCITEMDEF, SizeOf<0>>::Slot slot;
    Reader in(dense.bytes());
    int no_slots = 0;
    EXPECT_TRUE(slot.Decode(in, m, no_slots));
    EXPECT_EQ(slot.values.size(), 3u);
}

}  // namespace
}  // namespace platform
