/*
 * Checks that copied VARIANTs own their text, that unsupported types are refused and that the
 * Variant holder moves and hands out its value without sharing it. The first three tests drive the
 * plain functions and the last drives the holder. ScopedTaskAllocatorFailure provides the
 * out-of-memory cases.
 */
#include "platform/com/variant.h"

#include <gtest/gtest.h>

#include <utility>

#include "tests/platform/com/leak_check.h"

namespace platform {
namespace {

using VariantLifetime = LeakCheckedTest;

TEST_F(VariantLifetime, CopyOfTextIsIndependentAndClearFreesIt) {
    VARIANT a;
    VariantInit(&a);
    a.vt = VT_BSTR;
    a.bstrVal = SysAllocString(u"Psum");
    VARIANT b;
    VariantInit(&b);
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    EXPECT_NE(b.bstrVal, a.bstrVal);
    EXPECT_EQ(BstrView(b.bstrVal), u"Psum");

    // Copying over a text frees the old one.
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    // A self-copy must not free the text it is about to read, so the text is compared again
    // afterwards.
    EXPECT_EQ(VariantCopy(&a, &a), S_OK);
    EXPECT_EQ(BstrView(a.bstrVal), u"Psum");

    EXPECT_EQ(VariantClear(&a), S_OK);
    EXPECT_EQ(a.vt, VT_EMPTY);
    EXPECT_EQ(VariantClear(&b), S_OK);
}

TEST_F(VariantLifetime, FailedCopyLeavesEmpty) {
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"x");
    VARIANT dest;
    VariantInit(&dest);
    dest.vt = VT_R8;
    // Starting as a number makes the later VT_EMPTY check meaningful: the failed copy itself must
    // have reset dest.
    dest.dblVal = 1;
    {
        ScopedTaskAllocatorFailure failing(0, 1);
        EXPECT_EQ(VariantCopy(&dest, &text), E_OUTOFMEMORY);
    }
    EXPECT_EQ(dest.vt, VT_EMPTY);
    VariantClear(&text);
}

TEST_F(VariantLifetime, UnsupportedTypesAreRefused) {
    VARIANT odd;
    VariantInit(&odd);
    odd.vt = VT_UNKNOWN;
    VARIANT dest;
    VariantInit(&dest);
    EXPECT_EQ(VariantClear(&odd), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantCopy(&dest, &odd), DISP_E_BADVARTYPE);
    // VT_R8 alone can be copied; the VT_ARRAY flag is what gets it refused.
    odd.vt = VT_ARRAY | VT_R8;
    EXPECT_EQ(VariantCopy(&dest, &odd), DISP_E_BADVARTYPE);
    EXPECT_EQ(dest.vt, VT_EMPTY);
}

TEST_F(VariantLifetime, HolderCopiesMovesAndHandsOut) {
    Variant text(u"M1.Ua");
    Variant copy = text;
    EXPECT_NE(copy.get().bstrVal, text.get().bstrVal);
    Variant moved = std::move(copy);
    EXPECT_EQ(BstrView(moved.get().bstrVal), u"M1.Ua");
    // A moved-from holder is empty, so the text has a single owner.
    EXPECT_TRUE(copy.empty());

    moved = Variant(2.5);
    EXPECT_EQ(moved.vt(), VT_R8);
    EXPECT_EQ(Variant(true).get().boolVal, VARIANT_TRUE);
    EXPECT_EQ(Variant(false).get().boolVal, VARIANT_FALSE);
    EXPECT_EQ(Variant(int32_t{-7}).get().lVal, -7);
    EXPECT_EQ(Variant::FromDate(45292.5).vt(), VT_DATE);

    VARIANT out;
    ASSERT_EQ(text.CopyTo(&out), S_OK);
    // Adopt takes over the text and resets out, which can then be a target again without
    // VariantClear.
    Variant owner = Variant::Adopt(out);
    EXPECT_EQ(out.vt, VT_EMPTY);
    EXPECT_EQ(BstrView(owner.get().bstrVal), u"M1.Ua");

    {
        // Two copies are tried here and both must fail: the constructor reports it by exception,
        // CopyTo by its HRESULT.
        ScopedTaskAllocatorFailure failing(0, 2);
        EXPECT_THROW(Variant{text}, std::bad_alloc);
        EXPECT_EQ(text.CopyTo(&out), E_OUTOFMEMORY);
    }
    EXPECT_EQ(out.vt, VT_EMPTY);
}

}  // namespace
}  // namespace platform
