/*
 * Changes a VARIANT's type by reading the source into a Scalar and letting Convert pick the
 * routine for the target, which then switches on the Scalar's kind. A text bound for a number is
 * parsed into a numeric Scalar and sent through the same routine again, so it meets the same range
 * checks; date texts and the words true and false are handled apart. The result is built in a
 * local VARIANT and replaces the destination only after success.
 */
#include "platform/com/variant_convert.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/ascii/ascii_text.h"
#include "platform/com/utf16.h"
#include "platform/com/variant_scalar.h"
#include "platform/datetime/ole_date.h"
#include "platform/numfmt/number_format.h"
#include "platform/numfmt/number_parse.h"

namespace platform {
namespace {

// OLE dates of 100-01-01 and of the day after 9999-12-31.
constexpr double kFirstDate = -657434.0;
// Used as an exclusive bound, so 2958465.75, which is 18:00 on 9999-12-31, still counts as a date.
constexpr double kPastLastDate = 2958466.0;

// A whole decimal integer, so that texts of 64-bit values keep every digit.
template <class T>
bool ParseWholeInteger(std::string_view text, T& out) {
    // std::from_chars takes a minus but no plus, so the plus is removed here. The second test
    // keeps "+-5" from passing as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return false;
    }
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // The whole text must be consumed: "12.5" stops at the point and is refused, which leaves it
    // to the number parser.
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// The text as a number: a whole integer exactly, anything else through the number parser.
HRESULT TextToNumber(std::u16string_view text, Scalar& out) {
    const std::string utf8 = Utf16ToUtf8(text);
    const std::string_view trimmed = TrimBlanks(utf8);
    // The order matters. 9007199254740993 stays exact as a signed integer, where a double would
    // lose its last digit; 18446744073709551615 is too large for that and is caught by the
    // unsigned attempt. Only what fits neither is read as a real.
    if (ParseWholeInteger(trimmed, out.s)) {
        out.kind = Scalar::kSigned;
    } else if (ParseWholeInteger(trimmed, out.u)) {
        out.kind = Scalar::kUnsigned;
    } else if (const auto r = ParseNumber(trimmed)) {
        out.kind = Scalar::kReal;
        out.r = *r;
    } else {
        return DISP_E_TYPEMISMATCH;
    }
    return S_OK;
}

// "d.M.yyyy", "d.M.yyyy H:m[:s]" or "H:m[:s]".
HRESULT TextToDate(std::u16string_view text, double& out) {
    const std::string utf8 = Utf16ToUtf8(text);
    std::string_view rest = TrimBlanks(utf8);
    DateTime dt;
    // A colon without a point means a time alone. dt then keeps its default day, 1899-12-30, which
    // is day zero, so "6:00" becomes 0.25.
    if (rest.find(':') == std::string_view::npos || rest.find('.') != std::string_view::npos) {
        const auto blank = rest.find(' ');
        const std::string_view date = rest.substr(0, blank);
        rest = blank == std::string_view::npos ? std::string_view() : TrimBlanks(rest.substr(blank));
        const auto dot1 = date.find('.');
        const auto dot2 = dot1 == std::string_view::npos ? dot1 : date.find('.', dot1 + 1);
        // The year needs exactly four characters, so "1.2.24" is refused. Day and month may have
        // one digit or two; whether they form a real date is left to EncodeDateTime.
        if (dot2 == std::string_view::npos || date.size() - dot2 - 1 != 4 ||
            !ParseWholeInteger(date.substr(0, dot1), dt.day) ||
            !ParseWholeInteger(date.substr(dot1 + 1, dot2 - dot1 - 1), dt.month) ||
            !ParseWholeInteger(date.substr(dot2 + 1), dt.year))
            return DISP_E_TYPEMISMATCH;
    }
    if (!rest.empty()) {
        const auto seconds = ParseTimeOfDay(rest);
        if (!seconds)
            return DISP_E_TYPEMISMATCH;
        // 45296 seconds split into 12:34:56.
        dt.hour = *seconds / 3600;
        dt.minute = *seconds / 60 % 60;
        dt.second = *seconds % 60;
    }
    const auto date = EncodeDateTime(dt);
    if (!date)
        return DISP_E_TYPEMISMATCH;
    out = *date;
    return S_OK;
}

// Rounds half to even (the default rounding mode) and checks the target's range.
template <class T>
HRESULT RealToInteger(double r, T& out) {
    if (!std::isfinite(r))
        return DISP_E_OVERFLOW;
    const double rounded = std::nearbyint(r);
    // This is the first value past the range, a power of two and so exact in a double, which the
    // largest 64-bit integer is not. For a 16-bit signed target it is 32768: 32767.5 rounds up to
    // it and overflows, while -32768.5 rounds to -32768 and fits.
    const double past_max = std::ldexp(1.0, std::numeric_limits<T>::digits);
    const double min = std::is_signed_v<T> ? -past_max : 0.0;
    // The test must come before the cast, because casting a double outside the target's range is
    // undefined. It looks at the rounded value, so -0.4 still becomes 0 in an unsigned target.
    if (rounded < min || rounded >= past_max)
        return DISP_E_OVERFLOW;
    out = static_cast<T>(rounded);
    return S_OK;
}

template <class T>
HRESULT ToInteger(const Scalar& x, T& out) {
    switch (x.kind) {
        case Scalar::kEmpty:
            out = 0;
            return S_OK;
        case Scalar::kSigned:
            if (!std::in_range<T>(x.s))
                return DISP_E_OVERFLOW;
            out = static_cast<T>(x.s);
            return S_OK;
        case Scalar::kUnsigned:
            if (!std::in_range<T>(x.u))
                return DISP_E_OVERFLOW;
            out = static_cast<T>(x.u);
            return S_OK;
        case Scalar::kBool:
            out = x.b ? static_cast<T>(-1) : 0;  // all bits set, as VARIANT_TRUE is
            return S_OK;
        case Scalar::kReal:
            return RealToInteger(x.r, out);
        case Scalar::kText: {
            Scalar number;
            const HRESULT hr = TextToNumber(x.text, number);
            // The recursion is one level deep, since TextToNumber yields only signed, unsigned or
            // real kinds.
            return FAILED(hr) ? hr : ToInteger(number, out);
        }
        case Scalar::kNull:
            break;
    }
    return DISP_E_TYPEMISMATCH;
}

HRESULT ToReal(const Scalar& x, double& out) {
    switch (x.kind) {
        case Scalar::kEmpty:
            out = 0;
            return S_OK;
        case Scalar::kSigned:
            // Integers beyond 2^53 in magnitude may be rounded here, as a double cannot hold them
            // all.
            out = static_cast<double>(x.s);
            return S_OK;
        case Scalar::kUnsigned:
            out = static_cast<double>(x.u);
            return S_OK;
        case Scalar::kBool:
            out = x.b ? -1.0 : 0.0;
            return S_OK;
        case Scalar::kReal:
            out = x.r;
            return S_OK;
        case Scalar::kText: {
            Scalar number;
            const HRESULT hr = TextToNumber(x.text, number);
            return FAILED(hr) ? hr : ToReal(number, out);
        }
        case Scalar::kNull:
            break;
    }
    return DISP_E_TYPEMISMATCH;
}

HRESULT ToFloat(const Scalar& x, float& out) {
    double r;
    const HRESULT hr = ToReal(x, r);
    if (FAILED(hr))
        return hr;
    // Infinities and NaN pass through to the float; only a finite value too large for it is an
    // overflow.
    if (std::isfinite(r) && std::fabs(r) > FLT_MAX)
        return DISP_E_OVERFLOW;
    out = static_cast<float>(r);
    return S_OK;
}

HRESULT ToDate(const Scalar& x, double& out) {
    // Text has to look like a date or a time: the number 45000 converts, the text "45000" does
    // not.
    if (x.kind == Scalar::kText)
        return TextToDate(x.text, out);
    const HRESULT hr = ToReal(x, out);
    if (FAILED(hr))
        return hr;
    // NaN fails both comparisons and so ends as an overflow. out has been written even then, so
    // callers must go by the result code.
    return out >= kFirstDate && out < kPastLastDate ? S_OK : DISP_E_OVERFLOW;
}

HRESULT ToBool(const Scalar& x, VARIANT_BOOL& out) {
    bool value = false;
    switch (x.kind) {
        case Scalar::kEmpty:
            break;
        case Scalar::kSigned:
            value = x.s != 0;
            break;
        case Scalar::kUnsigned:
            value = x.u != 0;
            break;
        case Scalar::kBool:
            value = x.b;
            break;
        case Scalar::kReal:
            value = x.r != 0;
            break;
        case Scalar::kText: {
            const std::string utf8 = Utf16ToUtf8(x.text);
            const std::string_view word = TrimBlanks(utf8);
            if (EqualsIgnoringCase(word, "true")) {
                value = true;
            } else if (!EqualsIgnoringCase(word, "false")) {
                // Any other word must be a number, so "2" gives true, "0.0" gives false and "yes"
                // is a type mismatch.
                Scalar number;
                const HRESULT hr = TextToNumber(x.text, number);
                if (FAILED(hr))
                    return hr;
                return ToBool(number, out);
            }
            break;
        }
        case Scalar::kNull:
            return DISP_E_TYPEMISMATCH;
    }
    out = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// Seven significant digits, as single-precision values are shown.
std::string FormatFloat(double r) {
    if (!std::isfinite(r))
        return FormatGeneral(r);
    char buf[32];
    // Six digits after the point make seven in all. A float 0.1 arrives as 0.10000000149..., is
    // written as 1.000000e-01 and reads back as the double 0.1, which then prints short.
    const auto written = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::scientific, 6);
    double rounded = r;
    std::from_chars(buf, written.ptr, rounded);
    return FormatGeneral(rounded);
}

std::u16string ToText(const Scalar& x, USHORT flags) {
    std::string text;
    switch (x.kind) {
        case Scalar::kEmpty:
        case Scalar::kNull:
            break;
        case Scalar::kSigned:
            text = std::to_string(x.s);
            break;
        case Scalar::kUnsigned:
            text = std::to_string(x.u);
            break;
        case Scalar::kBool:
            text = (flags & VARIANT_ALPHABOOL) ? (x.b ? "True" : "False") : (x.b ? "-1" : "0");
            break;
        case Scalar::kReal:
            // Dates and both real types share one kind, so the type first read decides the format.
            text = x.from == VT_DATE ? FormatDateTimeText(x.r)
                   : x.from == VT_R4 ? FormatFloat(x.r)
                                     : FormatGeneral(x.r);
            break;
        case Scalar::kText:
            return std::u16string(x.text);
    }
    return Utf8ToUtf16(text);
}

HRESULT Convert(const Scalar& x, USHORT flags, VARTYPE vt, VARIANT& out) {
    // Null to null never gets here, because VariantChangeType copies when the types are equal.
    if (x.kind == Scalar::kNull)
        return DISP_E_TYPEMISMATCH;
    // The type is set before the value is known. After a failure out may therefore carry a type
    // without a valid value, and the caller must drop it.
    out.vt = vt;
    switch (vt) {
        case VT_I1:
            return ToInteger(x, out.cVal);
        case VT_I2:
            return ToInteger(x, out.iVal);
        case VT_I4:
            return ToInteger(x, out.lVal);
        case VT_I8:
            return ToInteger(x, out.llVal);
        case VT_INT:
            return ToInteger(x, out.intVal);
        case VT_UI1:
            return ToInteger(x, out.bVal);
        case VT_UI2:
            return ToInteger(x, out.uiVal);
        case VT_UI4:
            return ToInteger(x, out.ulVal);
        case VT_UI8:
            return ToInteger(x, out.ullVal);
        case VT_UINT:
            return ToInteger(x, out.uintVal);
        case VT_R4:
            return ToFloat(x, out.fltVal);
        case VT_R8:
            return ToReal(x, out.dblVal);
        case VT_DATE:
            return ToDate(x, out.date);
        case VT_BOOL:
            return ToBool(x, out.boolVal);
        case VT_BSTR:
            out.bstrVal = SysAllocString(ToText(x, flags));
            return out.bstrVal == nullptr ? E_OUTOFMEMORY : S_OK;
        default:
            return DISP_E_TYPEMISMATCH;  // VT_EMPTY and VT_NULL from another type
    }
}

}  // namespace

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt) {
    if (dest == nullptr || src == nullptr)
        return E_INVALIDARG;
    // The old type of dest is checked too, since VariantClear would refuse an unsupported one.
    // dest must therefore be initialised before the call.
    if (!IsSupportedVarType(src->vt) || !IsSupportedVarType(vt) || !IsSupportedVarType(dest->vt))
        return DISP_E_BADVARTYPE;
    VARIANT result;
    VariantInit(&result);
    const HRESULT hr =
        src->vt == vt ? VariantCopy(&result, src) : Convert(ReadScalar(*src), flags, vt, result);
    // Nothing needs freeing on this path: a failed copy leaves VT_EMPTY, and a failed text
    // allocation leaves a null string.
    if (FAILED(hr))
        return hr;
    // Clearing waits until here because dest may be src, whose string the Scalar points into. The
    // assignment then hands any new string over to dest, so result must not be cleared.
    VariantClear(dest);
    *dest = result;
    return S_OK;
}

}  // namespace platform
