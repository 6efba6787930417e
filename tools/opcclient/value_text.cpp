/*
 * Converts between OPC data and the text the client prints or reads. Values, qualities, times and
 * error codes each become one short string, and ParseValue goes the other way for writes. The
 * functions share no state and can be called in any order.
 */
#include "tools/opcclient/value_text.h"

#include <cstdio>
#include <ctime>

#include "platform/com/opc_types.h"
#include "platform/com/utf16.h"
#include "platform/com/variant_convert.h"

namespace opcclient {

using namespace platform;

std::string ValueText(const VARIANT& value) {
    if (value.vt == VT_EMPTY)
        return "(empty)";
    if (value.vt == VT_NULL)
        return "(null)";
    Variant text;
    // With this flag a boolean reads "True" or "False" instead of -1 or 0. A type that cannot
    // become a string shows its number.
    if (FAILED(VariantChangeType(text.ptr(), &value, VARIANT_ALPHABOOL, VT_BSTR)))
        return "(type " + std::to_string(value.vt) + ")";
    return Utf16ToUtf8(BstrView(text.get().bstrVal));
}

std::string QualityText(WORD quality) {
    const WORD kind = quality & OPC_QUALITY_MASK;
    const char* name = kind == OPC_QUALITY_GOOD        ? "good"
                       : kind == OPC_QUALITY_UNCERTAIN ? "uncertain"
                                                       : "bad";
    // Extra status bits add the full code: 0xD8 masks to 0xC0 and prints "good (0xD8)", while
    // plain 0xC0 prints "good".
    if (quality == OPC_QUALITY_GOOD || quality == OPC_QUALITY_BAD || quality == OPC_QUALITY_UNCERTAIN)
        return name;
    char code[16];
    std::snprintf(code, sizeof code, " (0x%02X)", quality);
    return name + std::string(code);
}

std::string TimeText(const FILETIME& time) {
    // Zero ticks mean no time was given, which would otherwise print as a date in 1601.
    if (FileTimeTicks(time) == 0)
        return "-";
    const auto tp = TimePointFromFileTime(time);
    const std::time_t seconds = std::chrono::system_clock::to_time_t(tp);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(tp.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis));
    return text;
}

std::string HresultText(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

bool ParseValue(std::string_view text, VARTYPE type, Variant& value) {
    const Variant typed(Utf8ToUtf16(text));
    // Without a canonical type the text goes out as a string.
    if (type == VT_EMPTY || type == VT_BSTR) {
        value = typed;
        return true;
    }
    Variant converted;
    if (FAILED(VariantChangeType(converted.ptr(), &typed.get(), 0, type)))
        return false;
    // Assigned only after the conversion worked, so a failure leaves the caller's value untouched.
    value = std::move(converted);
    return true;
}

}  // namespace opcclient
