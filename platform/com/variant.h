#pragma once
// VARIANT, the typed value of the boundary, with its lifetime calls (init, clear, copy) and
// Variant, an owning C++ holder for values kept inside the server.
//
// Scalar types only: VT_EMPTY, VT_NULL, the integers VT_I1..VT_I8, VT_UI1..VT_UI8, VT_INT,
// VT_UINT, the reals VT_R4 and VT_R8, VT_DATE, VT_BSTR and VT_BOOL. Any other type is
// DISP_E_BADVARTYPE.

#include <string_view>

#include "platform/com/bstr.h"
#include "platform/com/com_types.h"
#include "platform/com/filetime.h"
#include "platform/com/hresult.h"

namespace platform {

using VARTYPE = uint16_t;
using VARIANT_BOOL = int16_t;

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
};

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        DATE date;
        BSTR bstrVal;
        CHAR cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
    };
};

// True for the types listed above.
bool IsSupportedVarType(VARTYPE vt);

// Sets VT_EMPTY without freeing anything: for memory that holds no value yet.
void VariantInit(VARIANT* v);
// Frees what the value owns and leaves VT_EMPTY; DISP_E_BADVARTYPE leaves it untouched.
HRESULT VariantClear(VARIANT* v);
// dest := a deep copy of src (dest cleared first). On failure dest is VT_EMPTY; dest may be src.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);

// Owns one VARIANT. Copies that cannot get their memory throw std::bad_alloc.
class Variant {
  public:
    Variant() { VariantInit(&v_); }
    explicit Variant(double value);
    explicit Variant(int32_t value);
    explicit Variant(bool value);
    explicit Variant(std::u16string_view text);
    explicit Variant(const char16_t* text) : Variant(std::u16string_view(text)) {}
    // Would otherwise pick the bool constructor; texts are UTF-16.
    Variant(const char*) = delete;
    static Variant FromDate(DATE date);
    // Takes over src's content; src is left VT_EMPTY.
    static Variant Adopt(VARIANT& src);
    // A deep copy; a type outside the list gives VT_EMPTY.
    explicit Variant(const VARIANT& src);
    Variant(const Variant& other) : Variant(other.v_) {}
    Variant(Variant&& other) noexcept;
    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept;
    ~Variant() { VariantClear(&v_); }

    const VARIANT& get() const { return v_; }
    VARIANT* ptr() { return &v_; }
    VARTYPE vt() const { return v_.vt; }
    bool empty() const { return v_.vt == VT_EMPTY; }
    void Clear() { VariantClear(&v_); }

    // A deep copy into caller's memory, which must hold no value (or be VariantInit'ed);
    // E_OUTOFMEMORY leaves it VT_EMPTY.
    HRESULT CopyTo(VARIANT* dest) const;

  private:
    VARIANT v_;
};

}  // namespace platform
