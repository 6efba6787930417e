#pragma once
// Globally unique identifiers of interfaces and classes, and their registry text form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];

    friend constexpr bool operator==(const GUID&, const GUID&) = default;
};

using IID = GUID;
using CLSID = GUID;
using CATID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline constexpr GUID GUID_NULL{};

// Upper-case hexadecimal digits in braces, as the registry shows them.
std::string GuidToString(const GUID& guid);

// The braced form with digits in either case; empty for anything else.
std::optional<GUID> GuidFromString(std::string_view text);

}  // namespace platform
