/*
 * Keeps one rule of ownership for a tagged value: the tag says which union member is live, and a
 * BSTR is the one content that must be freed. The free functions carry that rule, and the class
 * passes its copies and its destructor through them. Construction starts from VT_EMPTY, so a value
 * that fails halfway can still be cleared.
 */
#include "platform/com/variant.h"

#include <new>
#include <utility>

namespace platform {

bool IsSupportedVarType(VARTYPE vt) {
    switch (vt) {
        case VT_EMPTY:
        case VT_NULL:
        case VT_I1:
        case VT_I2:
        case VT_I4:
        case VT_I8:
        case VT_UI1:
        case VT_UI2:
        case VT_UI4:
        case VT_UI8:
        case VT_INT:
        case VT_UINT:
        case VT_R4:
        case VT_R8:
        case VT_DATE:
        case VT_BSTR:
        case VT_BOOL:
            return true;
        default:
            return false;
    }
}

void VariantInit(VARIANT* v) {
    v->vt = VT_EMPTY;
    v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
    v->llVal = 0;
}

HRESULT VariantClear(VARIANT* v) {
    if (v == nullptr)
        return E_INVALIDARG;
    if (!IsSupportedVarType(v->vt))
        return DISP_E_BADVARTYPE;
    if (v->vt == VT_BSTR)
        SysFreeString(v->bstrVal);
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
    if (dest == nullptr || src == nullptr)
        return E_INVALIDARG;
    if (!IsSupportedVarType(src->vt))
        return DISP_E_BADVARTYPE;
    if (dest == src)
        return S_OK;
    // Clearing reads dest->vt, so dest must already be initialised; a string it holds is freed
    // before the new one is made.
    const HRESULT cleared = VariantClear(dest);
    if (FAILED(cleared))
        return cleared;
    // The stored length is passed on, so characters after an embedded zero survive. A null string
    // takes the plain copy below and stays null.
    if (src->vt == VT_BSTR && src->bstrVal != nullptr) {
        const BSTR copy = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
        if (copy == nullptr)
            return E_OUTOFMEMORY;
        dest->vt = VT_BSTR;
        dest->bstrVal = copy;
        return S_OK;
    }
    *dest = *src;
    return S_OK;
}

Variant::Variant(double value) : Variant() {
    v_.vt = VT_R8;
    v_.dblVal = value;
}

Variant::Variant(int32_t value) : Variant() {
    v_.vt = VT_I4;
    v_.lVal = value;
}

Variant::Variant(bool value) : Variant() {
    v_.vt = VT_BOOL;
    v_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

Variant::Variant(std::u16string_view text) : Variant() {
    const BSTR copy = SysAllocString(text);
    if (copy == nullptr)
        throw std::bad_alloc();
    v_.vt = VT_BSTR;
    v_.bstrVal = copy;
}

Variant Variant::FromDate(DATE date) {
    Variant result;
    result.v_.vt = VT_DATE;
    result.v_.date = date;
    return result;
}

Variant Variant::Adopt(VARIANT& src) {
    Variant result;
    // The bits move and src is emptied without a free, so the string changes owner instead of
    // being freed twice.
    result.v_ = src;
    VariantInit(&src);
    return result;
}

Variant::Variant(const VARIANT& src) : Variant() {
    // An unsupported type is refused before v_ is touched, which leaves it VT_EMPTY.
    if (VariantCopy(&v_, &src) == E_OUTOFMEMORY)
        throw std::bad_alloc();
}

Variant::Variant(Variant&& other) noexcept : v_(other.v_) {
    VariantInit(&other.v_);
}

Variant& Variant::operator=(const Variant& other) {
    if (this != &other)
        *this = Variant(other);
    return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept {
    // The old value goes to other and is freed when other is cleared or destroyed.
    std::swap(v_, other.v_);
    return *this;
}

HRESULT Variant::CopyTo(VARIANT* dest) const {
    if (dest == nullptr)
        return E_POINTER;
    // Init, not clear: a stray tag in raw memory could be taken for a string to free.
    VariantInit(dest);
    return VariantCopy(dest, &v_);
}

}  // namespace platform
