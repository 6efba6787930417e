/*
 * Builds, measures and frees strings in task allocator memory. A BSTR is one block holding a
 * 32-bit byte count, the characters and a zero, but callers hold a pointer to the characters, so
 * measuring and freeing step back over the count.
 */
#include "platform/com/bstr.h"

#include <cstdint>
#include <cstring>

#include "platform/com/task_allocator.h"
#include "platform/com/utf16.h"

namespace platform {
namespace {

constexpr size_t kPrefix = sizeof(uint32_t);
// The prefix holds the byte length in 32 bits.
constexpr UINT kMaxLength = (UINT32_MAX - kPrefix) / sizeof(OLECHAR) - 1;

uint32_t& ByteLength(BSTR text) {
    return *reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(text) - kPrefix);
}

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    // Keeps the whole block size within 32 bits, so the byte length computed below cannot
    // overflow.
    if (length > kMaxLength)
        return nullptr;
    // Three characters take 4 + (3 + 1) * 2 = 12 bytes.
    void* block = CoTaskMemAlloc(kPrefix + (static_cast<size_t>(length) + 1) * sizeof(OLECHAR));
    if (block == nullptr)
        return nullptr;
    auto* chars = reinterpret_cast<BSTR>(static_cast<char*>(block) + kPrefix);
    ByteLength(chars) = length * static_cast<uint32_t>(sizeof(OLECHAR));
    if (text != nullptr)
        std::memcpy(chars, text, length * sizeof(OLECHAR));
    else
        std::memset(chars, 0, length * sizeof(OLECHAR));
    // The terminator is not included in the stored byte length.
    chars[length] = 0;
    return chars;
}

BSTR SysAllocString(const OLECHAR* text) {
    if (text == nullptr)
        return nullptr;
    return SysAllocString(std::u16string_view(text));
}

BSTR SysAllocString(std::u16string_view text) {
    // Must come before the cast to UINT, which would cut an oversized length down to one that
    // passes the later check.
    if (text.size() > kMaxLength)
        return nullptr;
    return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

void SysFreeString(BSTR text) {
    // The allocator knows the block by its start, not by the character pointer.
    if (text != nullptr)
        CoTaskMemFree(reinterpret_cast<char*>(text) - kPrefix);
}

UINT SysStringByteLen(BSTR text) {
    return text == nullptr ? 0 : ByteLength(text);
}

UINT SysStringLen(BSTR text) {
    return SysStringByteLen(text) / sizeof(OLECHAR);
}

std::u16string_view BstrView(BSTR text) {
    // Null gives length 0 and so an empty view. The view borrows the characters and is valid only
    // until the BSTR is freed.
    return std::u16string_view(text, SysStringLen(text));
}

LPWSTR CoTaskStrDup(std::u16string_view text) {
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
    if (copy == nullptr)
        return nullptr;
    text.copy(copy, text.size());
    copy[text.size()] = 0;
    return copy;
}

LPWSTR CoTaskStrDupUtf8(std::string_view text) {
    return CoTaskStrDup(Utf8ToUtf16(text));
}

}  // namespace platform
