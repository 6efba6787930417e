/*
 * Lets tests state VARIANT inputs and expected results as compact table entries. The builders fill
 * a raw VARIANT and pass it to Variant::Adopt, so the returned holder owns the value. Describe
 * goes the other way and puts the type in front of the value, so two values that differ only in
 * type give different strings.
 */
#pragma once
// Building VARIANTs of any type in one expression, and a short text of a value for readable tables.

#include <charconv>
#include <cstdint>
#include <string>

#include "platform/com/utf16.h"
#include "platform/com/variant.h"

namespace platform {

// A number stored in the field of type vt.
inline Variant Of(VARTYPE vt, double value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    // The casts drop the fraction, so Of(VT_I4, 2.9) holds 2. The truncated value must fit the
    // target type, since converting an out-of-range double is undefined.
    switch (vt) {
        case VT_I1:
            v.cVal = static_cast<CHAR>(value);
            break;
        case VT_I2:
            v.iVal = static_cast<SHORT>(value);
            break;
        case VT_I4:
            v.lVal = static_cast<LONG>(value);
            break;
        case VT_I8:
            v.llVal = static_cast<LONGLONG>(value);
            break;
        case VT_INT:
            v.intVal = static_cast<INT>(value);
            break;
        case VT_UI1:
            v.bVal = static_cast<BYTE>(value);
            break;
        case VT_UI2:
            v.uiVal = static_cast<USHORT>(value);
            break;
        case VT_UI4:
            v.ulVal = static_cast<ULONG>(value);
            break;
        case VT_UI8:
            v.ullVal = static_cast<ULONGLONG>(value);
            break;
        case VT_UINT:
            v.uintVal = static_cast<UINT>(value);
            break;
        case VT_R4:
            v.fltVal = static_cast<FLOAT>(value);
            break;
        case VT_R8:
            v.dblVal = value;
            break;
        case VT_DATE:
            v.date = value;
            break;
        case VT_BOOL:
            // VARIANT_TRUE is -1, so Of(VT_BOOL, 1) is described as "BOOL:-1".
            v.boolVal = value != 0 ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        // Types without a field here keep just their tag, which is enough for VT_EMPTY and
        // VT_NULL.
        default:
            break;
    }
    return Variant::Adopt(v);
}

// The largest VT_UI8, which no double holds exactly (casting 2^64 to it is undefined).
inline Variant OfMaxUI8() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_UI8;
    v.ullVal = UINT64_MAX;
    return Variant::Adopt(v);
}

// The converted string is a temporary that lives until the end of the return expression, long
// enough for Variant to build its own text from the view.
inline Variant Text(const char* utf8) {
    return Variant(std::u16string_view(Utf8ToUtf16(utf8)));
}

// Sets the tag and no value, for cases where the type alone matters.
inline Variant OfType(VARTYPE vt) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    return Variant::Adopt(v);
}

// "R8:2.5", "BSTR:2.5", "BOOL:-1", "UI8:18446744073709551615".
inline std::string Describe(const VARIANT& v) {
    // The shortest exact form of a double takes at most 24 characters, so the buffer is large
    // enough and the error code need not be checked.
    const auto real = [](double r) {
        char buf[32];
        return std::string(buf, std::to_chars(buf, buf + sizeof buf, r).ptr);
    };
    switch (v.vt) {
        case VT_EMPTY:
            return "EMPTY";
        case VT_NULL:
            return "NULL";
        case VT_I1:
            // The character type is promoted to int, so 65 gives "I1:65" and not a letter.
            return "I1:" + std::to_string(v.cVal);
        case VT_I2:
            return "I2:" + std::to_string(v.iVal);
        case VT_I4:
            return "I4:" + std::to_string(v.lVal);
        case VT_I8:
            return "I8:" + std::to_string(v.llVal);
        case VT_INT:
            return "INT:" + std::to_string(v.intVal);
        case VT_UI1:
            return "UI1:" + std::to_string(v.bVal);
        case VT_UI2:
            return "UI2:" + std::to_string(v.uiVal);
        case VT_UI4:
            return "UI4:" + std::to_string(v.ulVal);
        case VT_UI8:
            return "UI8:" + std::to_string(v.ullVal);
        case VT_UINT:
            return "UINT:" + std::to_string(v.uintVal);
        case VT_R4:
            // The float is widened to double before printing, so 0.1 stored as VT_R4 gives
            // "R4:0.10000000149011612", while 2.5 stays "R4:2.5".
            return "R4:" + real(v.fltVal);
        case VT_R8:
            return "R8:" + real(v.dblVal);
        case VT_DATE:
            return "DATE:" + real(v.date);
        case VT_BOOL:
            return "BOOL:" + std::to_string(v.boolVal);
        case VT_BSTR:
            return "BSTR:" + Utf16ToUtf8(BstrView(v.bstrVal));
        // Types not listed show their number: VT_UNKNOWN, which is 13, gives "vt 13".
        default:
            return "vt " + std::to_string(v.vt);
    }
}

}  // namespace platform
