/*
 * Compares pairs of VARIANTs with VarCmp and checks the ordering code. The table covers numbers of
 * different types, texts, booleans, empty and null values, and a type that cannot be compared.
 * Order matters, so some pairs appear both ways round.
 */
#include "platform/com/variant_compare.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform/com/leak_check.h"
#include "tests/platform/com/variant_values.h"

namespace platform {
namespace {

using VariantCompare = LeakCheckedTest;

// Integers beyond the doubles' exact range.
Variant BigI8(int64_t value) {
    // The zero only fixes the type; the value is then written straight to the 64-bit field, so it
    // never passes through a double.
    Variant v = Of(VT_I8, 0);
    v.ptr()->llVal = value;
    return v;
}

TEST_F(VariantCompare, Table) {
    struct Case {
        Variant left;
        Variant right;
        // Holds either an ordering or an error code, as VarCmp returns both through its HRESULT.
        HRESULT expected;
    };
    // 9007199254740993 is 2^53 + 1 and would round to its neighbour as a double, so 64-bit
    // integers need an integer comparison. The largest UI8 has the same bits as -1 in I8, so the
    // signs must be considered as well.
    const Case cases[] = {
        {Of(VT_I4, 1), Of(VT_R8, 1.0), VARCMP_EQ},
        {Of(VT_I4, 1), Of(VT_R8, 1.5), VARCMP_LT},
        {Of(VT_BOOL, 1), Of(VT_I2, -1), VARCMP_EQ},
        {Of(VT_BOOL, 1), Of(VT_R8, 1), VARCMP_LT},  // true is -1
        {Of(VT_BOOL, 0), Of(VT_I4, 0), VARCMP_EQ},
        {OfMaxUI8(), Of(VT_I8, -1), VARCMP_GT},
        {BigI8(9007199254740993), BigI8(9007199254740992), VARCMP_GT},  // one double apart from none
        {Of(VT_DATE, 45292), Of(VT_R8, 45292), VARCMP_EQ},
        {Text("2.5"), Of(VT_R8, 2.5), VARCMP_EQ},
        {Of(VT_R8, 3), Text("2.5"), VARCMP_GT},
        {Text("abc"), Of(VT_R8, 1e300), VARCMP_GT},  // a text that is no number is the greater
        {Of(VT_R8, 1e300), Text("abc"), VARCMP_LT},
        {Text("True"), Of(VT_BOOL, 1), VARCMP_EQ},
        {Of(VT_BOOL, 1), Text("-1"), VARCMP_EQ},
        {Text("a"), Text("b"), VARCMP_LT},
        {Text("Psum"), Text("psum"), VARCMP_LT},
        {Text("Psum"), Text("Psum"), VARCMP_EQ},
        {OfType(VT_EMPTY), OfType(VT_EMPTY), VARCMP_EQ},
        {OfType(VT_EMPTY), Of(VT_I4, 0), VARCMP_EQ},
        {OfType(VT_EMPTY), Text(""), VARCMP_EQ},
        {Text("x"), OfType(VT_EMPTY), VARCMP_GT},
        {OfType(VT_NULL), Of(VT_I4, 0), VARCMP_NULL},
        {Of(VT_I4, 0), OfType(VT_NULL), VARCMP_NULL},
        {Of(VT_R8, std::nan("")), Of(VT_R8, std::nan("")), VARCMP_NULL},
        {OfType(VT_UNKNOWN), Of(VT_I4, 0), DISP_E_BADVARTYPE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VarCmp(c.left.get(), c.right.get()), c.expected)
            << Describe(c.left.get()) << " vs " << Describe(c.right.get());
}

}  // namespace
}  // namespace platform
