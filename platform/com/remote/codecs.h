#pragma once
// One serializer per kind of value that crosses a connection: plain values, task allocator
// strings, VARIANTs, blobs, interface pointers, and the OPC records built of those.
//
//   Codec<T>::Write(out, value, marshaller)
//   Codec<T>::Read(in, value, marshaller)  value starts zeroed; what it points to afterwards is
//                                          allocated as the in-process rules say (task allocator,
//                                          BSTRs, references). False on bad bytes or no memory;
//                                          what was read so far can still be freed.
//   Codec<T>::Free(value)                  frees what the value points to and zeroes it
//   Codec<T>::kMinWireSize                 the fewest bytes a value takes on the wire, so a count
//                                          can be checked against the bytes present before the
//                                          elements are allocated

#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/com/bstr.h"
#include "platform/com/connection_point_interfaces.h"
#include "platform/com/opc_types.h"
#include "platform/com/remote/marshaller.h"
#include "platform/com/remote/wire.h"
#include "platform/com/task_allocator.h"
#include "platform/com/variant.h"

namespace platform {

template <class T, class Enable = void>
struct Codec;

// Values that hold no pointers travel as they are.
template <class T>
inline constexpr bool kIsPlain =
    std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, GUID> || std::is_same_v<T, FILETIME>;

template <class T>
struct Codec<T, std::enable_if_t<kIsPlain<T>>> {
    static constexpr std::size_t kMinWireSize = sizeof(T);
    static void Write(Writer& out, const T& value, Marshaller&) { out.Put(value); }
    static bool Read(Reader& in, T& value, Marshaller&) { return in.Get(value); }
    static void Free(T&) {}
};

// A zero-terminated task allocator string; null stays null.
template <>
struct Codec<LPWSTR> {
    static constexpr std::size_t kMinWireSize = 1;  // the null flag
    static void Write(Writer& out, const LPWSTR& value, Marshaller&);
    static bool Read(Reader& in, LPWSTR& value, Marshaller&);
    static void Free(LPWSTR& value);
};

template <>
struct Codec<VARIANT> {
    static constexpr std::size_t kMinWireSize = sizeof(VARTYPE) + 1;  // a null BSTR
    static void Write(Writer& out, const VARIANT& value, Marshaller&);
    static bool Read(Reader& in, VARIANT& value, Marshaller&);
    static void Free(VARIANT& value) { VariantClear(&value); }
};

// The size and data fields of a record's blob, which travel together.
struct Blob {
    DWORD& size;
    BYTE*& data;
};

template <>
struct Codec<Blob> {
    static constexpr std::size_t kMinWireSize = 1 + sizeof(DWORD);  // no data, its size
    static void Write(Writer& out, const Blob& value, Marshaller&);
    static bool Read(Reader& in, Blob value, Marshaller&);
    static void Free(Blob value);
};

// An interface pointer travels as a reference to its object (marshaller.h).
template <class I>
struct Codec<I*, std::enable_if_t<std::is_base_of_v<IUnknown, I>>> {
    static constexpr std::size_t kMinWireSize = 1;  // a null reference
    static void Write(Writer& out, I* const& value, Marshaller& m) { m.WriteInterface(out, value, I::iid); }
    static bool Read(Reader& in, I*& value, Marshaller& m) {
        return m.ReadInterface(in, I::iid, reinterpret_cast<void**>(&value));
    }
    static void Free(I*& value) {
        if (value != nullptr)
            std::exchange(value, nullptr)->Release();
    }
};

// Records name their fields once; they travel field by field.
template <class T>
struct RecordFields;

template <>
struct RecordFields<OPCITEMDEF> {
    static auto Of(OPCITEMDEF& r) {
        return std::tuple<LPWSTR&, LPWSTR&, BOOL&, OPCHANDLE&, Blob, VARTYPE&, WORD&>(
            r.szAccessPath, r.szItemID, r.bActive, r.hClient, Blob{r.dwBlobSize, r.pBlob},
            r.vtRequestedDataType, r.wReserved);
    }
};
template <>
struct RecordFields<OPCITEMRESULT> {
    static auto Of(OPCITEMRESULT& r) {
        return std::tuple<OPCHANDLE&, VARTYPE&, WORD&, DWORD&, Blob>(
            r.hServer, r.vtCanonicalDataType, r.wReserved, r.dwAccessRights, Blob{r.dwBlobSize, r.pBlob});
    }
};
template <>
struct RecordFields<OPCITEMSTATE> {
    static auto Of(OPCITEMSTATE& r) {
        return std::tuple<OPCHANDLE&, FILETIME&, WORD&, WORD&, VARIANT&>(r.hClient, r.ftTimeStamp, r.wQuality,
                                                                         r.wReserved, r.vDataValue);
    }
};
template <>
struct RecordFields<OPCITEMATTRIBUTES> {
    static auto Of(OPCITEMATTRIBUTES& r) {
        return std::tuple<LPWSTR&, LPWSTR&, BOOL&, OPCHANDLE&, OPCHANDLE&, DWORD&, Blob, VARTYPE&, VARTYPE&,
                          OPCEUTYPE&, VARIANT&>(
            r.szAccessPath, r.szItemID, r.bActive, r.hClient, r.hServer, r.dwAccessRights,
            Blob{r.dwBlobSize, r.pBlob}, r.vtRequestedDataType, r.vtCanonicalDataType, r.dwEUType, r.vEUInfo);
    }
};
template <>
struct RecordFields<OPCSERVERSTATUS> {
    static auto Of(OPCSERVERSTATUS& r) {
        return std::tuple<FILETIME&, FILETIME&, FILETIME&, OPCSERVERSTATE&, DWORD&, DWORD&, WORD&, WORD&,
                          WORD&, WORD&, LPWSTR&>(
            r.ftStartTime, r.ftCurrentTime, r.ftLastUpdateTime, r.dwServerState, r.dwGroupCount,
            r.dwBandWidth, r.wMajorVersion, r.wMinorVersion, r.wBuildNumber, r.wReserved, r.szVendorInfo);
    }
};
template <>
struct RecordFields<CONNECTDATA> {
    static auto Of(CONNECTDATA& r) { return std::tuple<IUnknown*&, DWORD&>(r.pUnk, r.dwCookie); }
};

template <class T>
struct Codec<T, std::void_t<decltype(RecordFields<T>::Of(std::declval<T&>()))>> {
    template <class F>
    using CodecOf = Codec<std::remove_cv_t<std::remove_reference_t<F>>>;
    using Fields = decltype(RecordFields<T>::Of(std::declval<T&>()));

    static constexpr std::size_t kMinWireSize = []<std::size_t... N>(std::index_sequence<N...>) {
        return (CodecOf<std::tuple_element_t<N, Fields>>::kMinWireSize + ...);
    }(std::make_index_sequence<std::tuple_size_v<Fields>>{});

    static void Write(Writer& out, const T& value, Marshaller& m) {
        std::apply([&](auto&&... f) { (CodecOf<decltype(f)>::Write(out, f, m), ...); },
                   RecordFields<T>::Of(const_cast<T&>(value)));
    }
    static bool Read(Reader& in, T& value, Marshaller& m) {
        return std::apply([&](auto&&... f) { return (CodecOf<decltype(f)>::Read(in, f, m) && ...); },
                          RecordFields<T>::Of(value));
    }
    static void Free(T& value) {
        std::apply([](auto&&... f) { (CodecOf<decltype(f)>::Free(f), ...); }, RecordFields<T>::Of(value));
    }
};

}  // namespace platform
