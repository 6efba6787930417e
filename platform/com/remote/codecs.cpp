/*
 * Turns strings, VARIANTs and blobs into bytes and back, each Read mirroring its Write field by
 * field. Pointers are preceded by a presence byte, which keeps null apart from empty. The readers
 * allocate what they return and, on failure, leave the value in a state its Free can handle.
 */
#include "platform/com/remote/codecs.h"

#include <string_view>

#include "platform/com/utf16.h"

namespace platform {
namespace {

// Null is the single byte 0; "AB" is the byte 1 and then 4 bytes of text, whose length ReadText
// takes in bytes, not characters.
void WriteText(Writer& out, const char16_t* text, std::size_t length) {
    out.Put<uint8_t>(text != nullptr);
    if (text != nullptr)
        out.PutBytes(text, length * sizeof(char16_t));
}

// The text's characters, or empty for null; false on bad bytes.
bool ReadText(Reader& in, bool& present, std::u16string& text) {
    uint8_t flag = 0;
    uint64_t bytes = 0;
    if (!in.Get(flag))
        return false;
    present = flag != 0;
    if (!present)
        return true;
    // An odd count is refused: 5 bytes would size the text to 2 characters, and copying all 5
    // would run past them.
    if (!in.GetLength(bytes, 1) || bytes % sizeof(char16_t) != 0)
        return false;
    text.resize(bytes / sizeof(char16_t));
    return in.GetBytes(text.data(), bytes);
}

}  // namespace

void Codec<LPWSTR>::Write(Writer& out, const LPWSTR& value, Marshaller&) {
    WriteText(out, value, value != nullptr ? WideView(value).size() : 0);
}

bool Codec<LPWSTR>::Read(Reader& in, LPWSTR& value, Marshaller&) {
    bool present = false;
    std::u16string text;
    if (!ReadText(in, present, text))
        return false;
    // The value arrives zeroed, so leaving it alone gives null.
    if (!present)
        return true;
    value = CoTaskStrDup(text);
    return value != nullptr;
}

void Codec<LPWSTR>::Free(LPWSTR& value) {
    CoTaskMemFree(std::exchange(value, nullptr));
}

void Codec<VARIANT>::Write(Writer& out, const VARIANT& value, Marshaller&) {
    // Nothing else can be held in one; a damaged value goes out empty rather than as garbage.
    const VARTYPE vt = IsSupportedVarType(value.vt) ? value.vt : VARTYPE{VT_EMPTY};
    // The type goes first because it decides what follows. A BSTR is sent by its stored length, so
    // zeros inside it survive; the other types send the same 8 bytes of the union whatever their
    // size.
    out.Put(vt);
    if (vt == VT_BSTR)
        WriteText(out, value.bstrVal, SysStringLen(value.bstrVal));
    else
        out.Put(value.llVal);
}

bool Codec<VARIANT>::Read(Reader& in, VARIANT& value, Marshaller&) {
    VariantInit(&value);
    VARTYPE vt = VT_EMPTY;
    if (!in.Get(vt) || !IsSupportedVarType(vt))
        return false;
    if (vt != VT_BSTR) {
        LONGLONG raw = 0;
        if (!in.Get(raw))
            return false;
        value.llVal = raw;
        value.vt = vt;
        return true;
    }
    bool present = false;
    std::u16string text;
    if (!ReadText(in, present, text))
        return false;
    BSTR bstr = nullptr;
    if (present && (bstr = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) == nullptr)
        return false;
    // The type is set last: any failure above leaves VT_EMPTY, which is fine to clear.
    value.vt = VT_BSTR;
    value.bstrVal = bstr;
    return true;
}

void Codec<Blob>::Write(Writer& out, const Blob& value, Marshaller&) {
    // A record may carry a size with a null pointer; the size then travels alone so that it is not
    // lost.
    out.Put<uint8_t>(value.data != nullptr);
    if (value.data != nullptr)
        out.PutBytes(value.data, value.size);
    else
        out.Put(value.size);
}

// Blob is passed by value but holds references, so these assignments land in the record itself.
bool Codec<Blob>::Read(Reader& in, Blob value, Marshaller&) {
    uint8_t present = 0;
    if (!in.Get(present))
        return false;
    if (present == 0)
        return in.Get(value.size);
    uint64_t size = 0;
    // The record's size field has 32 bits, so a longer blob could not be described.
    if (!in.GetLength(size, 1) || size > UINT32_MAX)
        return false;
    // Stored in the record before the bytes are read, so that Free finds the memory if reading
    // fails.
    value.data = static_cast<BYTE*>(CoTaskMemAlloc(size));
    if (value.data == nullptr)
        return false;
    value.size = static_cast<DWORD>(size);
    return in.GetBytes(value.data, size);
}

void Codec<Blob>::Free(Blob value) {
    CoTaskMemFree(std::exchange(value.data, nullptr));
    value.size = 0;
}

}  // namespace platform
