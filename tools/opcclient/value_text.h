#pragma once
// How the client shows what a server sends: values, qualities, time stamps, error codes.

#include <string>
#include <string_view>

#include "platform/com/filetime.h"
#include "platform/com/hresult.h"
#include "platform/com/variant.h"

namespace opcclient {

// Texts as they are, numbers in their shortest form, empty as "(empty)".
std::string ValueText(const platform::VARIANT& value);
// "good", "uncertain" or "bad", with the code when it says more than that.
std::string QualityText(platform::WORD quality);
// Local time "YYYY-MM-DD hh:mm:ss.mmm"; "-" for 0.
std::string TimeText(const platform::FILETIME& time);
std::string HresultText(platform::HRESULT hr);

// The text typed by the user as a value of the item's type (a text for a text item or when the
// type is unknown); false when it is not such a value.
bool ParseValue(std::string_view text, platform::VARTYPE type, platform::Variant& value);

}  // namespace opcclient
