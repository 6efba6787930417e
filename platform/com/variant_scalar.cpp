/*
 * Flattens the many tagged types into a few kinds, widening integers to 64 bits and reals to
 * double, so that later rules need not know the original width. The source tag is kept beside the
 * value for callers that format it. Nothing is allocated or copied from a string.
 */
#include "platform/com/variant_scalar.h"

namespace platform {

Scalar ReadScalar(const VARIANT& v) {
    Scalar x;
    x.from = v.vt;
    // Each helper sets the kind together with its member, so the two cannot disagree.
    const auto set_signed = [&x](int64_t value) {
        x.kind = Scalar::kSigned;
        x.s = value;
    };
    const auto set_unsigned = [&x](uint64_t value) {
        x.kind = Scalar::kUnsigned;
        x.u = value;
    };
    const auto set_real = [&x](double value) {
        x.kind = Scalar::kReal;
        x.r = value;
    };
    switch (v.vt) {
        case VT_NULL:
            x.kind = Scalar::kNull;
            break;
        case VT_I1:
            set_signed(v.cVal);
            break;
        case VT_I2:
            set_signed(v.iVal);
            break;
        case VT_I4:
            set_signed(v.lVal);
            break;
        case VT_I8:
            set_signed(v.llVal);
            break;
        case VT_INT:
            set_signed(v.intVal);
            break;
        case VT_UI1:
            set_unsigned(v.bVal);
            break;
        case VT_UI2:
            set_unsigned(v.uiVal);
            break;
        case VT_UI4:
            set_unsigned(v.ulVal);
            break;
        case VT_UI8:
            set_unsigned(v.ullVal);
            break;
        case VT_UINT:
            set_unsigned(v.uintVal);
            break;
        case VT_R4:
            set_real(v.fltVal);
            break;
        case VT_R8:
            set_real(v.dblVal);
            break;
        case VT_DATE:
            set_real(v.date);
            break;
        case VT_BOOL:
            x.kind = Scalar::kBool;
            // Any non-zero pattern counts as true, not just VARIANT_TRUE.
            x.b = v.boolVal != VARIANT_FALSE;
            break;
        case VT_BSTR:
            x.kind = Scalar::kText;
            // This is a view, so the scalar must not be used after the VARIANT is cleared or
            // changed.
            x.text = BstrView(v.bstrVal);
            break;
        // VT_EMPTY lands here and keeps the defaults: kEmpty, zero numbers and an empty text.
        default:
            break;
    }
    return x;
}

}  // namespace platform
