/*
 * Runs VariantChangeType over tables of source value, target type and expected result, then checks
 * conversion in place and under memory failure. RunCases converts each row into a fresh VARIANT
 * and compares its Describe text, which names the type along with the value, so a right value of
 * the wrong type fails too. The fixture adds a leak check, so results must be cleared and the
 * conversion must free any text it replaces.
 */
#include "platform/com/variant_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>

#include "platform/datetime/ole_date.h"
#include "tests/platform/com/leak_check.h"
#include "tests/platform/com/variant_values.h"

namespace platform {
namespace {

using VariantConvert = LeakCheckedTest;

struct Case {
    Variant from;
    VARTYPE to;
    // The two meanings cannot collide: even an empty text is described as "BSTR:" and an empty
    // VARIANT as "EMPTY".
    std::string expected;  // Describe() of the result, or empty when `error` is expected
    HRESULT error = S_OK;
    USHORT flags = 0;
};

// Cases are built in place: a copy of a VARIANT of an unsupported type would be empty.
void RunCases(std::initializer_list<Case> cases) {
    for (const auto& c : cases) {
        VARIANT out;
        // The destination must hold a valid value before the call, because a successful conversion
        // releases what was there.
        VariantInit(&out);
        const HRESULT hr = VariantChangeType(&out, &c.from.get(), c.flags, c.to);
        const std::string what = Describe(c.from.get()) + " to vt " + std::to_string(c.to);
        if (c.expected.empty()) {
            EXPECT_EQ(hr, c.error) << what;
            // A failed conversion must leave the destination as it was, which here means still
            // empty.
            EXPECT_EQ(out.vt, VT_EMPTY) << what;
        } else {
            EXPECT_EQ(hr, S_OK) << what;
            EXPECT_EQ(Describe(out), c.expected) << what;
        }
        // Frees the text of BSTR results; without it the fixture would report leaked blocks.
        VariantClear(&out);
    }
}

// Builds the expected text from a real date because a time such as 07:08:09 has no short decimal
// fraction to write out by hand.
std::string DateOf(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return Describe(Variant::FromDate(*EncodeDateTime({y, mo, d, h, mi, s})).get());
}

TEST_F(VariantConvert, BooleansAreMinusOneAndZero) {
    // Any number other than zero is true, even 0.1, so the value is not rounded first. True is -1
    // as a number, and as UI1 it becomes 255 instead of overflowing, unlike an ordinary -1
    // converted to an unsigned type.
    RunCases({
        {Of(VT_I4, 5), VT_BOOL, "BOOL:-1"},
        {Of(VT_I4, 0), VT_BOOL, "BOOL:0"},
        {Of(VT_R8, 0.1), VT_BOOL, "BOOL:-1"},
        {Of(VT_R8, std::nan("")), VT_BOOL, "BOOL:-1"},
        {Of(VT_BOOL, 1), VT_I4, "I4:-1"},
        {Of(VT_BOOL, 1), VT_R8, "R8:-1"},
        {Of(VT_BOOL, 1), VT_UI1, "UI1:255"},
        {Of(VT_BOOL, 0), VT_I2, "I2:0"},
        {Of(VT_BOOL, 1), VT_BSTR, "BSTR:-1"},
        {Of(VT_BOOL, 0), VT_BSTR, "BSTR:0"},
        {Of(VT_BOOL, 1), VT_BSTR, "BSTR:True", S_OK, VARIANT_ALPHABOOL},
        {Of(VT_BOOL, 0), VT_BSTR, "BSTR:False", S_OK, VARIANT_ALPHABOOL},
        {Text("true"), VT_BOOL, "BOOL:-1"},
        {Text(" False "), VT_BOOL, "BOOL:0"},
        {Text("1"), VT_BOOL, "BOOL:-1"},
        {Text("0"), VT_BOOL, "BOOL:0"},
        {Text("yes"), VT_BOOL, "", DISP_E_TYPEMISMATCH},
    });
}

TEST_F(VariantConvert, NumbersToTextUseAPointAndTheShortestForm) {
    // R8 is written with up to 15 significant digits and R4 with 7, which is why 16777216 ends in
    // 20. Stored as R4, 0.1 still prints as 0.1 and does not show the extra digits it has as a
    // double.
    RunCases({
        {Of(VT_R8, 2.5), VT_BSTR, "BSTR:2.5"},
        {Of(VT_R8, -0.125), VT_BSTR, "BSTR:-0.125"},
        {Of(VT_R8, 0.1), VT_BSTR, "BSTR:0.1"},
        {Of(VT_R8, 150), VT_BSTR, "BSTR:150"},
        {Of(VT_R8, 1e20), VT_BSTR, "BSTR:1E20"},
        {Of(VT_R8, 1.0 / 3), VT_BSTR, "BSTR:0.333333333333333"},
        {Of(VT_R4, 0.1), VT_BSTR, "BSTR:0.1"},
        {Of(VT_R4, 1.0 / 3), VT_BSTR, "BSTR:0.3333333"},
        {Of(VT_R4, 16777216), VT_BSTR, "BSTR:16777220"},  // seven significant digits
        {Of(VT_I4, -42), VT_BSTR, "BSTR:-42"},
        {OfMaxUI8(), VT_BSTR, "BSTR:18446744073709551615"},
        {OfType(VT_EMPTY), VT_BSTR, "BSTR:"},
    });
}

TEST_F(VariantConvert, TextToNumbers) {
    // Whole numbers keep full 64-bit precision: 9223372036854775807 would change if read through a
    // double. Outer spaces and one sign are accepted, but a decimal comma, a hex prefix and empty
    // text are type mismatches.
    RunCases({
        {Text("2.5"), VT_R8, "R8:2.5"},
        {Text(" -1.5E+0002 "), VT_R8, "R8:-150"},
        {Text("12"), VT_I4, "I4:12"},
        {Text("12.5"), VT_I4, "I4:12"},
        {Text("9223372036854775807"), VT_I8, "I8:9223372036854775807"},
        {Text("18446744073709551615"), VT_UI8, "UI8:18446744073709551615"},
        {Text("2,5"), VT_R8, "", DISP_E_TYPEMISMATCH},
        {Text("abc"), VT_R8, "", DISP_E_TYPEMISMATCH},
        {Text(""), VT_I4, "", DISP_E_TYPEMISMATCH},
        {Text("0x10"), VT_I4, "", DISP_E_TYPEMISMATCH},
        {Text("+-5"), VT_I4, "", DISP_E_TYPEMISMATCH},
        {Text("+5"), VT_I4, "I4:5"},
    });
}

TEST_F(VariantConvert, OutOfRangeOverflows) {
    // The range is checked after rounding: 32767.4 becomes 32767 and fits, 32767.5 becomes 32768
    // and does not, and -0.4 becomes 0, which an unsigned type can hold. NaN and infinity count as
    // overflow. The two date cases lie outside the years 100 to 9999 that an OLE date covers.
    RunCases({
        {Of(VT_R8, 40000), VT_I2, "", DISP_E_OVERFLOW},
        {Of(VT_R8, 32767.4), VT_I2, "I2:32767"},
        {Of(VT_R8, 32767.5), VT_I2, "", DISP_E_OVERFLOW},
        {Of(VT_R8, -1), VT_UI4, "", DISP_E_OVERFLOW},
        {Of(VT_R8, -0.4), VT_UI4, "UI4:0"},
        {Of(VT_I4, 256), VT_UI1, "", DISP_E_OVERFLOW},
        {Of(VT_I4, -129), VT_I1, "", DISP_E_OVERFLOW},
        {Of(VT_I4, -128), VT_I1, "I1:-128"},
        {Of(VT_UI4, 4000000000.0), VT_I4, "", DISP_E_OVERFLOW},
        {Of(VT_UI4, 4000000000.0), VT_R8, "R8:4e+09"},
        {Of(VT_I8, -1), VT_UI8, "", DISP_E_OVERFLOW},
        {Of(VT_R8, 1e300), VT_R4, "", DISP_E_OVERFLOW},
        {Of(VT_R8, 9.3e18), VT_I8, "", DISP_E_OVERFLOW},
        {Of(VT_R8, std::nan("")), VT_I4, "", DISP_E_OVERFLOW},
        {Of(VT_R8, std::numeric_limits<double>::infinity()), VT_I4, "", DISP_E_OVERFLOW},
        {Text("70000"), VT_I2, "", DISP_E_OVERFLOW},
        {Of(VT_R8, 1e7), VT_DATE, "", DISP_E_OVERFLOW},
        {Of(VT_R8, -700000), VT_DATE, "", DISP_E_OVERFLOW},
    });
}

TEST_F(VariantConvert, RealsRoundHalfToEven) {
    // Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Dates round like other reals:
    // 18:00 on day 45292 becomes 45293, the next day.
    RunCases({
        {Of(VT_R8, 2.5), VT_I4, "I4:2"},
        {Of(VT_R8, 3.5), VT_I4, "I4:4"},
        {Of(VT_R8, -2.5), VT_I4, "I4:-2"},
        {Of(VT_R8, 2.6), VT_I4, "I4:3"},
        {Of(VT_R8, -2.6), VT_I2, "I2:-3"},
        {Of(VT_R4, 0.5), VT_UI1, "UI1:0"},
        {Of(VT_DATE, 45292.75), VT_I4, "I4:45293"},
    });
}

TEST_F(VariantConvert, Dates) {
    // Text is read as day, month and four-digit year. A time alone falls on day zero, so 12:00 is
    // 0.5, and a date at midnight is written without its time. A bare serial number as text is not
    // taken for a date.
    RunCases({
        {Of(VT_R8, 45292.5), VT_DATE, "DATE:45292.5"},
        {Of(VT_DATE, 45292.5), VT_BSTR, "BSTR:01.01.2024 12:00:00"},
        {Of(VT_DATE, 45292), VT_BSTR, "BSTR:01.01.2024"},
        {Of(VT_DATE, 45292.5), VT_R8, "R8:45292.5"},
        {Text("05.03.2024 07:08:09"), VT_DATE, DateOf(2024, 3, 5, 7, 8, 9)},
        {Text("5.3.2024"), VT_DATE, DateOf(2024, 3, 5)},
        {Text("12:00"), VT_DATE, "DATE:0.5"},
        {Text("31.02.2024"), VT_DATE, "", DISP_E_TYPEMISMATCH},
        {Text("05.03.24"), VT_DATE, "", DISP_E_TYPEMISMATCH},
        {Text("05.03.2024 25:00"), VT_DATE, "", DISP_E_TYPEMISMATCH},
        {Text("45292"), VT_DATE, "", DISP_E_TYPEMISMATCH},
    });
}

TEST_F(VariantConvert, EmptyNullAndSameType) {
    // EMPTY converts as zero, while NULL converts to nothing but NULL. An unsupported type on
    // either side gives DISP_E_BADVARTYPE, not the mismatch code used for values that cannot be
    // converted.
    RunCases({
        {OfType(VT_EMPTY), VT_I4, "I4:0"},
        {OfType(VT_EMPTY), VT_BOOL, "BOOL:0"},
        {OfType(VT_EMPTY), VT_EMPTY, "EMPTY"},
        {OfType(VT_NULL), VT_NULL, "NULL"},
        {OfType(VT_NULL), VT_I4, "", DISP_E_TYPEMISMATCH},
        {OfType(VT_NULL), VT_BSTR, "", DISP_E_TYPEMISMATCH},
        {Of(VT_I4, 3), VT_EMPTY, "", DISP_E_TYPEMISMATCH},
        {Of(VT_I4, 3), VT_I4, "I4:3"},
        {Text("Seb3"), VT_BSTR, "BSTR:Seb3"},
        {Of(VT_I4, 3), VT_UNKNOWN, "", DISP_E_BADVARTYPE},
        {OfType(VT_CY), VT_I4, "", DISP_E_BADVARTYPE},
    });
}

TEST_F(VariantConvert, InPlaceFreesTheOldTextAndFailureLeavesTheValue) {
    Variant v = Text("2.5");
    // Source and destination are the same VARIANT, so the text must be read before it is freed,
    // and freed before the number takes its place.
    ASSERT_EQ(VariantChangeType(v.ptr(), v.ptr(), 0, VT_R8), S_OK);
    EXPECT_EQ(Describe(v.get()), "R8:2.5");

    Variant bad = Text("x");
    EXPECT_EQ(VariantChangeType(bad.ptr(), bad.ptr(), 0, VT_R8), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(Describe(bad.get()), "BSTR:x");

    Variant number = Of(VT_R8, 1.5);
    Variant dest = Text("old");
    {
        // The variants above are built before the switch goes on, so the one refused allocation is
        // the result text.
        ScopedTaskAllocatorFailure failing(0, 1);
        EXPECT_EQ(VariantChangeType(dest.ptr(), number.ptr(), 0, VT_BSTR), E_OUTOFMEMORY);
    }
    // The old text survives, so the conversion may release it only once the new text exists.
    EXPECT_EQ(Describe(dest.get()), "BSTR:old");
    // The same call now succeeds and replaces the old text, whose block the fixture expects to be
    // freed.
    ASSERT_EQ(VariantChangeType(dest.ptr(), number.ptr(), 0, VT_BSTR), S_OK);
    EXPECT_EQ(Describe(dest.get()), "BSTR:1.5");
}

}  // namespace
}  // namespace platform
