#pragma once
// The bytes of one message: values appended in order by a Writer and taken in the same order by a
// Reader. Both ends are processes of one user on one machine, so plain records travel in their
// memory form.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace platform {

class Writer {
  public:
    template <class T>
    void Put(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void PutBytes(const void* data, std::size_t size) {
        Put(static_cast<uint64_t>(size));
        bytes_.append(static_cast<const char*>(data), size);
    }

    std::string& bytes() { return bytes_; }

  private:
    std::string bytes_;
};

// Every Get fails once the bytes run out or a length is impossible, and keeps failing after.
class Reader {
  public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    template <class T>
    bool Get(T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        if (!ok_ || bytes_.size() < sizeof value)
            return ok_ = false;
        std::memcpy(&value, bytes_.data(), sizeof value);
        bytes_.remove_prefix(sizeof value);
        return true;
    }
    // A length written by PutBytes, checked against what is left so a bad one cannot ask for an
    // allocation beyond the message.
    bool GetLength(uint64_t& size, std::size_t element_size) {
        if (!Get(size))
            return false;
        if (element_size != 0 && size > bytes_.size() / element_size)
            return ok_ = false;
        return true;
    }
    bool GetBytes(void* data, std::size_t size) {
        if (!ok_ || bytes_.size() < size)
            return ok_ = false;
        if (size != 0)
            std::memcpy(data, bytes_.data(), size);
        bytes_.remove_prefix(size);
        return true;
    }

    bool ok() const { return ok_; }
    bool AtEnd() const { return ok_ && bytes_.empty(); }

  private:
    std::string_view bytes_;
    bool ok_ = true;
};

}  // namespace platform
