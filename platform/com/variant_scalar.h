#pragma once
// A supported VARIANT read as one plain value, for the conversion and comparison rules.

#include <cstdint>
#include <string_view>

#include "platform/com/variant.h"

namespace platform {

struct Scalar {
    enum Kind { kEmpty, kNull, kSigned, kUnsigned, kReal, kBool, kText };
    Kind kind = kEmpty;
    VARTYPE from = VT_EMPTY;  // the type read, so a real that is a date can be shown as one
    int64_t s = 0;
    uint64_t u = 0;
    double r = 0;
    bool b = false;
    std::u16string_view text;  // points into the VARIANT's BSTR
};

// The value of a VARIANT whose type IsSupportedVarType accepts.
Scalar ReadScalar(const VARIANT& v);

}  // namespace platform
