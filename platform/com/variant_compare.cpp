/*
 * Orders two typed values by first reducing each to a plain scalar and then choosing a rule from
 * the pair of kinds. A null ends the comparison early, texts and empties compare as texts, and a
 * text facing a number is converted before both go to the numeric rule. Results are codes, not
 * negative or positive numbers, so they must be compared with the VARCMP_ constants.
 */
#include "platform/com/variant_compare.h"

#include <utility>

#include "platform/com/variant_convert.h"
#include "platform/com/variant_scalar.h"

namespace platform {
namespace {

// The std::cmp_ functions compare across signedness by value: -1 is less than 1u, where the
// built-in operator would convert -1 to a huge unsigned number.
template <class A, class B>
HRESULT Order(A a, B b) {
    if (std::cmp_less(a, b))
        return VARCMP_LT;
    return std::cmp_equal(a, b) ? VARCMP_EQ : VARCMP_GT;
}

HRESULT OrderReal(double a, double b) {
    if (a < b)
        return VARCMP_LT;
    if (a > b)
        return VARCMP_GT;
    // When neither is less nor greater and they are not equal, at least one side is NaN.
    return a == b ? VARCMP_EQ : VARCMP_NULL;
}

HRESULT OrderText(std::u16string_view a, std::u16string_view b) {
    const int c = a.compare(b);
    return c < 0 ? VARCMP_LT : c > 0 ? VARCMP_GT : VARCMP_EQ;
}

// Equal and null results read the same from both sides, so they pass unchanged.
HRESULT Reverse(HRESULT order) {
    return order == VARCMP_LT ? VARCMP_GT : order == VARCMP_GT ? VARCMP_LT : order;
}

double AsReal(const Scalar& x) {
    switch (x.kind) {
        case Scalar::kSigned:
            return static_cast<double>(x.s);
        case Scalar::kUnsigned:
            return static_cast<double>(x.u);
        case Scalar::kReal:
            return x.r;
        case Scalar::kBool:
            return x.b ? -1.0 : 0.0;
        default:
            return 0.0;
    }
}

// Both sides numbers, booleans or empty.
HRESULT OrderNumbers(const Scalar& a, const Scalar& b) {
    // One real side turns both into doubles, so integers beyond 2^53 may lose their last digits
    // here.
    if (a.kind == Scalar::kReal || b.kind == Scalar::kReal)
        return OrderReal(AsReal(a), AsReal(b));
    // An empty scalar has s at 0, so it needs no case of its own.
    const auto integer = [](const Scalar& x) { return x.kind == Scalar::kBool ? (x.b ? -1 : 0) : x.s; };
    if (a.kind == Scalar::kUnsigned)
        return b.kind == Scalar::kUnsigned ? Order(a.u, b.u) : Order(a.u, integer(b));
    return b.kind == Scalar::kUnsigned ? Order(integer(a), b.u) : Order(integer(a), integer(b));
}

// A text (left) against a number or boolean (right).
HRESULT OrderTextWithNumber(const VARIANT& text, const VARIANT& number) {
    VARIANT converted;
    VariantInit(&converted);
    // The text "2" against the number 10 becomes 2.0 and is less; "true" against a boolean is read
    // as a boolean. Neither target type owns memory, so converted needs no clearing.
    const VARTYPE as = number.vt == VT_BOOL ? VT_BOOL : VT_R8;
    if (FAILED(VariantChangeType(&converted, &text, 0, as)))
        return VARCMP_GT;
    return OrderNumbers(ReadScalar(converted), ReadScalar(number));
}

}  // namespace

HRESULT VarCmp(const VARIANT& left, const VARIANT& right) {
    if (!IsSupportedVarType(left.vt) || !IsSupportedVarType(right.vt))
        return DISP_E_BADVARTYPE;
    const Scalar a = ReadScalar(left);
    const Scalar b = ReadScalar(right);
    if (a.kind == Scalar::kNull || b.kind == Scalar::kNull)
        return VARCMP_NULL;
    const bool a_text = a.kind == Scalar::kText;
    const bool b_text = b.kind == Scalar::kText;
    if (a_text && (b_text || b.kind == Scalar::kEmpty))
        return OrderText(a.text, b.text);
    if (b_text && a.kind == Scalar::kEmpty)
        return OrderText(a.text, b.text);
    if (a_text)
        return OrderTextWithNumber(left, right);
    if (b_text)
        return Reverse(OrderTextWithNumber(right, left));
    return OrderNumbers(a, b);
}

}  // namespace platform
