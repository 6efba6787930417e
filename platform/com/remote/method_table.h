#pragma once
// A method's parameters described once, as a list of kinds, and from that list both ends of a
// call: the proxy's Call (send the inputs, take the outputs back into the caller's memory) and the
// stub's Serve (rebuild the inputs, call the object, send the outputs, free what the call
// returned). Parameter kinds:
//
//   In<T>                    a value (a REFIID too)
//   InString                 a string the callee only reads
//   InOptional<T>            T* read by the callee; may be null
//   InArray<T, SizeOf<K>>    T* of as many elements as parameter K says
//   InInterface<I>           I* lent to the callee for the call
//   Out<T>                   T* the callee fills (T a value or a task allocator string)
//   OutRecord<T>             T** the callee points at one record it allocated
//   OutArray<T, SizeOf<K>>   T** the callee points at an array it allocated; parameter K (in or
//                            out) gives its length
//   OutInterface<I, Iid>     I** (void** for I = void) receiving a reference to interface Iid
//   FillArray<T, C, F>       T* the caller's array of parameter C elements, of which the callee
//                            fills as many as out parameter F says
//
// A reply carries the HRESULT, then a flag, then the outputs when the call was made. A caller
// whose pointer is null gets nothing written there, as in-process.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/com/remote/codecs.h"
#include "platform/com/remote/remote_errors.h"

namespace platform {

// True when interface pointers of this IID can cross a connection (interface_table.h).
bool IsRemotable(REFIID iid);

// Larger caller arrays are refused with E_OUTOFMEMORY rather than allocated on the serving side.
inline constexpr std::size_t kMaxFillElements = std::size_t{1} << 20;

// Names parameter K, counted from zero without the object itself, as the length of an array. The
// proxy reads it from the caller's arguments (FromArgs), the stub from its slots (FromSlots), so K
// must be a kind whose slot has Count: In or Out.
template <std::size_t K>
struct SizeOf {
    template <class Args>
    static std::size_t FromArgs(const Args& args) {
        // A negative count turns into a huge size_t here, as it does in the slots' Count.
        return static_cast<std::size_t>(std::get<K>(args));
    }
    template <class Slots>
    static std::size_t FromSlots(const Slots& slots) {
        return std::get<K>(slots).Count();
    }
};

// Takes the interface id from parameter K, for methods in the style of QueryInterface where the
// caller chooses it. K must be an In kind, as its slot's value is read.
template <std::size_t K>
struct IidOf {
    template <class Args>
    static IID FromArgs(const Args& args) {
        return std::get<K>(args);
    }
    template <class Slots>
    static IID FromSlots(const Slots& slots) {
        return std::get<K>(slots).value;
    }
};

// The counterpart of IidOf for an interface fixed by the method's signature; the arguments are
// ignored.
template <class I>
struct FixedIid {
    template <class Tuple>
    static IID FromArgs(const Tuple&) {
        return I::iid;
    }
    template <class Tuple>
    static IID FromSlots(const Tuple&) {
        return I::iid;
    }
};

// What every kind does not need.
struct NoOutput {
    // Reads no bytes, so an input kind takes up no room in the reply and the next kind's Read
    // starts where the previous output ended.
    struct Received {
        template <class A, class Args>
        bool Read(Reader&, Marshaller&, A, const Args&) {
            return true;
        }
        template <class A>
        void Commit(A) {}
    };
    template <class A>
    static void Clear(A) {}
};

// Defaults for the server-side steps. Nothing is virtual: a kind replaces a step by declaring the
// same name in its Slot, which hides this one, so a misspelt or wrongly shaped step silently
// leaves the default in use.
struct SlotBase {
    template <class Slots>
    HRESULT Check(const Slots&) const {
        return S_OK;
    }
    template <class Slots>
    bool Settle(const Slots&) {
        return true;
    }
    template <class Slots>
    void Encode(Writer&, Marshaller&, const Slots&, HRESULT) {}
};

// The slot owns the decoded value, and anything it points to, until the call has been answered. It
// cannot be copied, as two copies would free the same memory.
template <class T>
struct In : NoOutput {
    template <class A, class Args>
    static void Send(Writer& out, Marshaller& m, const A& arg, const Args&) {
        Codec<T>::Write(out, static_cast<const T&>(arg), m);
    }
    struct Slot : SlotBase {
        // Starts out empty because the destructor runs Codec<T>::Free even when decoding stopped
        // before or within this parameter.
        T value{};
        Slot() = default;
        Slot(const Slot&) = delete;
        ~Slot() { Codec<T>::Free(value); }
        template <class Slots>
        bool Decode(Reader& in, Marshaller& m, Slots&) {
            return Codec<T>::Read(in, value, m);
        }
        T& Arg() { return value; }
        // Instantiated only when another kind names this parameter as its length, so T need not be
        // convertible to a number otherwise.
        std::size_t Count() const { return static_cast<std::size_t>(value); }
    };
};

struct InString : NoOutput {
    template <class Args>
    static void Send(Writer& out, Marshaller& m, const char16_t* arg, const Args&) {
        // The codec is declared for LPWSTR, so const is cast away to reach it; writing must leave
        // the caller's text unchanged.
        LPWSTR text = const_cast<LPWSTR>(arg);
        Codec<LPWSTR>::Write(out, text, m);
    }
    struct Slot : SlotBase {
        LPWSTR value = nullptr;
        Slot() = default;
        Slot(const Slot&) = delete;
        ~Slot() { Codec<LPWSTR>::Free(value); }
        template <class Slots>
        bool Decode(Reader& in, Marshaller& m, Slots&) {
            return Codec<LPWSTR>::Read(in, value, m);
        }
        LPWSTR Arg() { return value; }
    };
};

// A presence byte comes first, so the object receives a null pointer exactly when the caller
// passed one, not a pointer to an empty value.
template <class T>
struct InOptional : NoOutput {
    template <class Args>
    static void Send(Writer& out, Marshaller& m, const T* arg, const Args&) {
        out.Put<uint8_t>(arg != nullptr);
        if (arg != nullptr)
            Codec<T>::Write(out, *arg, m);
    }
    struct Slot : SlotBase {
        bool present = false;
        T value{};
        Slot() = default;
        Slot(const Slot&) = delete;
        ~Slot() { Codec<T>::Free(value); }
        template <class Slots>
        bool Decode(Reader& in, Marshaller& m, Slots&) {
            uint8_t flag = 0;
            if (!in.Get(flag))
                return false;
            present = flag != 0;
            return !present || Codec<T>::Read(in, value, m);
        }
        T* Arg() { return present ? &value : nullptr; }
    };
};

template <class T, class Size>
struct InArray : NoOutput {
    template <class Args>
    static void Send(Writer& out, Marshaller& m, const T* arg, const Args& args) {
        out.Put<uint8_t>(arg != nullptr);
        if (arg == nullptr)
            return;
        const std::size_t count = Size::FromArgs(args);
        out.Put<uint64_t>(count);
        for (std::size_t i = 0; i < count; ++i)
            Codec<T>::Write(out, arg[i], m);
    }
    struct Slot : SlotBase {
        bool present = false;
        std::vector<T> values;
        Slot() = default;
        Slot(const Slot&) = delete;
        ~Slot() {
            for (T& v : values)
                Codec<T>::Free(v);
        }
        template <class Slots>
        bool Decode(Reader& in, Marshaller& m, Slots&) {
            uint8_t flag = 0;
            uint64_t count = 0;
            if (!in.Get(flag))
                return false;
            present = flag != 0;
            if (!present)
                return true;
            if (!in.GetLength(count, Codec<T>::kMinWireSize))
                return false;
            values.resize(count);
            for (T& v : values)
                if (!Codec<T>::Read(in, v, m))
                    return false;
            return true;
        }
        // The array must be as long as its count says, or the object would read past it.
        template <class Slots>
        HRESULT Check(const Slots& slots) const {
            return !present || values.size() == Size::FromSlots(slots) ? S_OK : RPC_E_INVALID_DATA;
        }
        T* Arg() { return present ? values.data() : nullptr; }
    };
};

template <class I>
struct InInterface : NoOutput {
    template <class Args>
    static void Send(Writer& out, Marshaller& m, I* arg, const Args&) {
        Codec<I*>::Write(out, arg, m);
    }
    struct Slot : SlotBase {
        I* value = nullptr;
        Slot() = default;
        Slot(const Slot&) = delete;
        // The slot's reference goes once the call is served, so an object that keeps the pointer
        // must AddRef it, as COM requires of any lent interface.
        ~Slot() { Codec<I*>::Free(value); }
        template <class Slots>
        bool Decode(Reader& in, Marshaller& m, Slots&) {
            return Codec<I*>::Read(in, value, m);
        }
        I* Arg() { return value; }
    };
};

// The caller's out pointers all travel as a presence flag.
struct OutBase {
    template <class A, class Args>
    static void Send(Writer& out, Marshaller&, A* arg, const Args&) {
        // Only whether the pointer is null matters to the other side. It decides whether the
        // object gets a real pointer or null, and whether the reply has bytes for this output;
        // Read skips by the same test, which keeps the two in step.
        out.Put<uint8_t>(arg != nullptr);
    }
    // For outputs with nothing to reset on failure; kinds that return a value, record, array or
    // interface hide it with their own.
    template <class A>
    static void Clear(A) {}
};

struct OutSlotBase : SlotBase {
    bool present = false;
    template <class Slots>
    bool Decode(Reader& in, Marshaller&, Slots&) {
        uint8_t flag = 0;
        if (!in.Get(flag))
            return false;
        present = flag != 0;
        return true;
    }
};

// Both halves hold a T by value: the slot lends its address to the object, and Received holds the
// answer until the whole reply has proved good.
template <class T>
struct Out : OutBase {
    struct Received {
        T value{};
        bool owned = false;
        Received() = default;
        Received(const Received&) = delete;
        ~Received() {
            if (owned)
                Codec<T>::Free(value);
        }
        template <class Args>
        bool Read(Reader& in, Marshaller& m, T* arg, const Args&) {
            if (arg == nullptr)
                return true;
            // Set before reading, so that a value decoded only in part is still freed by the
            // destructor.
            owned = true;
            return Codec<T>::Read(in, value, m);
        }
        void Commit(T* arg) {
            if (arg != nullptr)
                *arg = value;
            // Whatever the value points to now belongs to the caller, so the destructor must leave
            // it alone.
            owned = false;
        }
    };
    static void Clear(T* arg) {
        // A failed call leaves a defined value such as 0 or a null string, never one the caller
        // might free by mistake.
        if (arg != nullptr)
            *arg = T{};
    }
    struct Slot : OutSlotBase {
        T value{};
        Slot() = default;
        Slot(const Slot&) = delete;
        // Runs after Encode has written the value, freeing for instance a string the object
        // allocated: the caller's copy is allocated anew in its own process.
        ~Slot() { Codec<T>::Free(value); }
        T* Arg() { return present ? &value : nullptr; }
        // A null count pointer yields 0 here. FillArray looks at present first, to tell that case
        // from a fetched count of zero.
        std::size_t Count() const { return present ? static_cast<std::size_t>(value) : 0; }
        template <class Slots>
        void Encode(Writer& out, Marshaller& m, const Slots&, HRESULT) {
            if (present)
                Codec<T>::Write(out, value, m);
        }
    };
};

// Frees a task allocator array of records and what they point to.
template <class T>
void FreeArray(T*& array, std::size_t count) {
    if (array == nullptr)
        return;
    for (std::size_t i = 0; i < count; ++i)
        Codec<T>::Free(array[i]);
    // The caller's variable becomes null as well, so a second call on it does nothing.
    CoTaskMemFree(std::exchange(array, nullptr));
}

// A task allocator array that travels as a null flag, a length and the elements.
template <class T>
struct ArrayOut {
    static void Write(Writer& out, Marshaller& m, const T* array, std::size_t count) {
        out.Put<uint8_t>(array != nullptr);
        if (array == nullptr)
            return;
        out.Put<uint64_t>(count);
        for (std::size_t i = 0; i < count; ++i)
            Codec<T>::Write(out, array[i], m);
    }
    static bool Read(Reader& in, Marshaller& m, T*& array, std::size_t& count) {
        uint8_t flag = 0;
        uint64_t length = 0;
        if (!in.Get(flag))
            return false;
        if (flag == 0)
            return true;
        if (!in.GetLength(length, Codec<T>::kMinWireSize) || (array = CoTaskMemAllocArray<T>(length)) == nullptr)
            return false;
        count = length;
        for (std::size_t i = 0; i < count; ++i)
            if (!Codec<T>::Read(in, array[i], m))
                return false;
        return true;
    }
};

// Uses the array format with a length of one, so the record and its null flag need no code of
// their own.
template <class T>
struct OutRecord : OutBase {
    struct Received {
        T* value = nullptr;
        std::size_t count = 0;
        Received() = default;
        Received(const Received&) = delete;
        ~Received() { FreeArray(value, count); }
        template <class Args>
        bool Read(Reader& in, Marshaller& m, T** arg, const Args&) {
            // A reply with any length but 1 is refused, as the caller expects a single record. The
            // destructor then frees by the length received, not by the expected one.
            return arg == nullptr ||
                   (ArrayOut<T>::Read(in, m, value, count) && (value == nullptr || count == 1));
        }
        void Commit(T** arg) {
            // Ownership passes to the caller. The null left behind makes the destructor's
            // FreeArray return at once, although count still holds its old value.
            if (arg != nullptr)
                *arg = std::exchange(value, nullptr);
        }
    };
    static void Clear(T** arg) {
        if (arg != nullptr)
            *arg = nullptr;
    }
    struct Slot : OutSlotBase {
        T* value = nullptr;
        Slot() = default;
        Slot(const Slot&) = delete;
        ~Slot() { FreeArray(value, 1); }
        T** Arg() { return present ? &value : nullptr; }
        template <class Slots>
        void Encode(Writer& out, Marshaller& m, const Slots&, HRESULT) {
            if (present)
                ArrayOut<T>::Write(out, m, value, 1);
        }
    };
};

// Size is evaluated on the serving side only; the receiver takes the length from the reply itself.
// The length parameter may be an output, since it is looked up after the object has filled the
// slots.
template <class T, class Size>
struct OutArray : OutBase {
    struct Received {
        T* value = nullptr;
        std::size_t count = 0;
        Received() = default;
        Received(const Received&) = delete;
        ~Received() { FreeArray(value, count); }
        template <class Args>
        bool Read(Reader& in, Marshaller& m, T** arg, const Args&) {
            return arg == nullptr || ArrayOut<T>::Read(in, m, value, count);
        }
        void Commit(T** arg) {
            if (arg != nullptr)
                *arg = std::exchange(value, nullptr);
        }
    };
    static void Clear(T** arg) {
        if (arg != nullptr)
            *arg = nullptr;
    }
    struct Slot : OutSlotBase {
        T* value = nullptr;
        std::size_t count = 0;
        Slot() = default;
        Slot(const Slot&) = delete;
        ~Slot() { FreeArray(value, count); }
        T** Arg() { return present ? &value : nullptr; }
        template <class Slots>
        void Encode(Writer& out, Marshaller& m, const Slots& slots, HRESULT) {
            if (!present)
                return;
            // A null array counts as empty whatever the length parameter says. The result is kept
            // in the slot because the destructor needs the same number to free the elements.
            count = value != nullptr ? Size::FromSlots(slots) : 0;
            ArrayOut<T>::Write(out, m, value, count);
        }
    };
};

inline IUnknown* AsUnknown(void* p) {
    // Valid only for a pointer to a COM interface, which begins with the IUnknown methods. It
    // serves OutInterface with I = void, where the type does not say so.
    return static_cast<IUnknown*>(p);
}
inline IUnknown* AsUnknown(IUnknown* p) {
    return p;
}

// Iid is IidOf<K> or FixedIid<I>. Both ends derive the same id from it, one from the arguments and
// one from the slots, so the id does not travel a second time with the pointer.
template <class I, class Iid>
struct OutInterface : OutBase {
    struct Received {
        void* value = nullptr;
        Received() = default;
        Received(const Received&) = delete;
        ~Received() {
            if (value != nullptr)
                AsUnknown(value)->Release();
        }
        template <class Args>
        bool Read(Reader& in, Marshaller& m, I** arg, const Args& args) {
            // On success value holds one reference, which Commit gives to the caller or the
            // destructor releases if a later output fails.
            return arg == nullptr || m.ReadInterface(in, Iid::FromArgs(args), &value);
        }
        void Commit(I** arg) {
            if (arg != nullptr)
                *arg = static_cast<I*>(std::exchange(value, nullptr));
        }
    };
    static void Clear(I** arg) {
        if (arg != nullptr)
            *arg = nullptr;
    }
    struct Slot : OutSlotBase {
        I* value = nullptr;
        Slot() = default;
        Slot(const Slot&) = delete;
        ~Slot() {
            if (value != nullptr)
                AsUnknown(value)->Release();
        }
        // An object the other side could not reach is refused before the call.
        template <class Slots>
        HRESULT Check(const Slots& slots) const {
            // Tested even when the caller's pointer is null. Refusing this early matters because
            // the call may have side effects that could not be undone once its result proved
            // impossible to carry.
            return IsRemotable(Iid::FromSlots(slots)) ? S_OK : E_NOINTERFACE;
        }
        I** Arg() { return present ? &value : nullptr; }
        // The pointer handed out is asked for the interface it goes as: the other side's proxy
        // calls that interface's methods, whatever the object put there.
        template <class Slots>
        bool Settle(const Slots& slots) {
            // The object returned nothing, as it normally does on failure, so there is nothing to
            // convert and its own HRESULT is reported.
            if (value == nullptr)
                return true;
            void* typed = nullptr;
            const HRESULT hr = AsUnknown(value)->QueryInterface(Iid::FromSlots(slots), &typed);
            // Released only after the query, since this may be the last reference to the object.
            // From here value holds the new reference or, if the query gave none, null, so the
            // destructor releases the right one.
            AsUnknown(value)->Release();
            value = static_cast<I*>(typed);
            return SUCCEEDED(hr) && typed != nullptr;
        }
        template <class Slots>
        void Encode(Writer& out, Marshaller& m, const Slots& slots, HRESULT) {
            if (present)
                m.WriteInterface(out, value != nullptr ? AsUnknown(value) : nullptr, Iid::FromSlots(slots));
        }
    };
};

template <class T, std::size_t CountIndex, std::size_t FetchedIndex>
struct FillArray : OutBase {
    struct Received {
        std::vector<T> values;
        bool owned = false;
        Received() = default;
        Received(const Received&) = delete;
        ~Received() {
            if (owned)
                for (T& v : values)
                    Codec<T>::Free(v);
        }
        template <class Args>
        bool Read(Reader& in, Marshaller& m, T* arg, const Args& args) {
            if (arg == nullptr)
                return true;
            uint64_t count = 0;
            // Never more than the caller's array holds.
            if (!in.GetLength(count, Codec<T>::kMinWireSize) ||
                count > static_cast<std::size_t>(std::get<CountIndex>(args)))
                return false;
            owned = true;
            values.resize(count);
            for (T& v : values)
                if (!Codec<T>::Read(in, v, m))
                    return false;
            return true;
        }
        void Commit(T* arg) {
            for (std::size_t i = 0; arg != nullptr && i < values.size(); ++i)
                arg[i] = values[i];
            owned = false;
        }
    };
    struct Slot : OutSlotBase {
        std::vector<T> values;
        Slot() = default;
        Slot(const Slot&) = delete;
        ~Slot() {
            for (T& v : values)
                Codec<T>::Free(v);
        }
        // Not just a test: it also allocates the array the object will fill. That cannot happen in
        // Decode, where the count parameter may not have been read yet.
        template <class Slots>
        HRESULT Check(const Slots& slots) {
            const std::size_t count = std::get<CountIndex>(slots).Count();
            if (!present)
                return S_OK;
            // The count comes from the other side, so it is bounded before memory is reserved:
            // 1048576 elements pass, 1048577 do not.
            if (count > kMaxFillElements)
                return E_OUTOFMEMORY;
            values.resize(count);
            return S_OK;
        }
        T* Arg() { return present ? values.data() : nullptr; }
        template <class Slots>
        void Encode(Writer& out, Marshaller& m, const Slots& slots, HRESULT hr) {
            if (!present)
                return;
            const auto& fetched = std::get<FetchedIndex>(slots);
            // With 10 elements asked for and S_FALSE with 3 fetched, 3 are sent. If the caller
            // passed no fetched pointer, S_OK means all 10 were filled, and any other result sends
            // none because the number is unknown.
            std::size_t count = fetched.present ? fetched.Count() : (hr == S_OK ? values.size() : 0);
            // A fetched count above the array's size, say 12 of 10, would otherwise read past its
            // end.
            count = std::min(count, values.size());
            out.Put<uint64_t>(count);
            for (std::size_t i = 0; i < count; ++i)
                Codec<T>::Write(out, values[i], m);
        }
    };
};

// Where a proxy sends its calls (interface_proxy.h).
class CallSite {
  public:
    // Used twice per call: to write the interface pointers among the inputs and to read those
    // among the outputs.
    virtual Marshaller& marshaller() = 0;
    // The reply of the object, or a transport failure (RPC_E_DISCONNECTED).
    virtual HRESULT Invoke(uint16_t method, std::string request, std::string& reply) = 0;

  protected:
    // Protected and not virtual: a call site is borrowed for the length of a call and cannot be
    // deleted through this type.
    ~CallSite() = default;
};

// Member is the interface method and P lists one kind per parameter, in the order of the
// signature. The position of a kind in P is the index that SizeOf, IidOf and FillArray refer to.
template <auto Member, class... P>
struct Method {
    using Slots = std::tuple<typename P::Slot...>;
    using Indexes = std::index_sequence_for<P...>;

    template <class I>
    static void Serve(I* object, Reader& in, Writer& out, Marshaller& m) {
        // Owns all inputs and outputs of this call; its destruction at any return below frees
        // them, after the reply has been written.
        Slots slots;
        HRESULT check = Decode(slots, in, m, Indexes{});
        if (SUCCEEDED(check))
            check = CheckAll(slots, Indexes{});
        // The object has not been called. The zero flag tells the proxy that no outputs follow, so
        // it clears the caller's and returns this code.
        if (FAILED(check)) {
            out.Put(check);
            out.Put<uint8_t>(0);
            return;
        }
        const HRESULT hr = std::apply([&](auto&... s) { return (object->*Member)(s.Arg()...); }, slots);
        // Must come before the result is written, as the reply starts with the HRESULT and a
        // failed conversion has to replace it. The fold stops at the first failure; the slots left
        // unsettled still release what they hold.
        if (!std::apply([&](auto&... s) { return (s.Settle(slots) && ...); }, slots)) {
            out.Put(E_NOINTERFACE);
            out.Put<uint8_t>(0);
            return;
        }
        out.Put(hr);
        // Set for a failed hr as well: once the object has run, its outputs travel with whatever
        // it returned.
        out.Put<uint8_t>(1);
        std::apply([&](auto&... s) { (s.Encode(out, m, slots, hr), ...); }, slots);
    }

    // The caller's memory changes only at the end: either Commit fills every output from a
    // complete reply, or ClearAll resets them. No path leaves some outputs new and others stale.
    template <class... A>
    static HRESULT Call(CallSite& site, uint16_t method, A... a) {
        static_assert(sizeof...(A) == sizeof...(P), "one kind per parameter");
        // Kept together because a kind may need another parameter, such as an array its length.
        // Out pointers are copied as pointers and still lead to the caller's memory.
        const std::tuple<A...> args(a...);
        Marshaller& m = site.marshaller();
        Writer request;
        Send(request, m, args, Indexes{});
        std::string reply;
        const HRESULT sent = site.Invoke(method, std::move(request.bytes()), reply);
        // A transport failure, as opposed to a failure the object reported; there is no reply to
        // read, so the outputs are reset here.
        if (FAILED(sent)) {
            ClearAll(args, Indexes{});
            return sent;
        }
        Reader in(reply);
        HRESULT result = S_OK;
        uint8_t has_outputs = 0;
        if (!in.Get(result) || !in.Get(has_outputs)) {
            ClearAll(args, Indexes{});
            return RPC_E_INVALID_DATA;
        }
        if (has_outputs == 0) {
            ClearAll(args, Indexes{});
            return result;
        }
        // Holds the decoded outputs apart from the caller's memory. On any return before Commit
        // their destructors free the strings, arrays and references already read.
        std::tuple<typename P::Received...> received;
        const bool read = Receive(received, in, m, args, Indexes{});
        // Bytes left over mean the two ends disagree about the layout, so the outputs are refused
        // even though each one decoded.
        if (!read || !in.AtEnd()) {
            ClearAll(args, Indexes{});
            // Bytes that decode but find no memory are the caller's out-of-memory, as in-process.
            return !read && in.ok() ? E_OUTOFMEMORY : RPC_E_INVALID_DATA;
        }
        Commit(received, args, Indexes{});
        return result;
    }

  private:
    template <std::size_t... N>
    static HRESULT Decode(Slots& slots, Reader& in, Marshaller& m, std::index_sequence<N...>) {
        // Bytes that decode but find no memory are the object's out-of-memory, as in-process.
        if (!(std::get<N>(slots).Decode(in, m, slots) && ...))
            return in.ok() ? E_OUTOFMEMORY : RPC_E_INVALID_DATA;
        // Trailing bytes are an error here too: the request must be used up exactly by the listed
        // parameters.
        return in.AtEnd() ? S_OK : RPC_E_INVALID_DATA;
    }
    template <std::size_t... N>
    static HRESULT CheckAll(Slots& slots, std::index_sequence<N...>) {
        // Stops at the first failing slot and keeps its code, so of several bad parameters the
        // leftmost decides the answer. Every slot is already decoded, so a check may look at
        // parameters on either side of its own.
        HRESULT hr = S_OK;
        static_cast<void>(((hr = std::get<N>(slots).Check(slots), SUCCEEDED(hr)) && ...));
        return hr;
    }
    template <class Args, std::size_t... N>
    static void Send(Writer& out, Marshaller& m, const Args& args, std::index_sequence<N...>) {
        (P::Send(out, m, std::get<N>(args), args), ...);
    }
    template <class Received, class Args, std::size_t... N>
    static bool Receive(Received& received, Reader& in, Marshaller& m, const Args& args,
                        std::index_sequence<N...>) {
        // Reads from left to right, the order in which Serve encoded the outputs, and stops at the
        // first failure because the reader's position means nothing after it.
        return (std::get<N>(received).Read(in, m, std::get<N>(args), args) && ...);
    }
    template <class Received, class Args, std::size_t... N>
    static void Commit(Received& received, const Args& args, std::index_sequence<N...>) {
        (std::get<N>(received).Commit(std::get<N>(args)), ...);
    }
    template <class Args, std::size_t... N>
    static void ClearAll(const Args& args, std::index_sequence<N...>) {
        (P::Clear(std::get<N>(args)), ...);
    }
};

}  // namespace platform
