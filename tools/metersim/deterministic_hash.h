#pragma once
// The simulator's only source of variation: every value is a hash of the meter's seed and of
// what is asked, so every run, and every reader of --print-expected, sees the same numbers.

#include <cstdint>
#include <string_view>

namespace metersim {

// splitmix64 finaliser.
constexpr std::uint64_t Scramble(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

constexpr std::uint64_t HashOf(std::uint32_t seed, std::uint64_t a, std::uint64_t b = 0) {
    return Scramble(Scramble(Scramble(seed) ^ a) ^ b);
}

// FNV-1a of the address characters: the seed of a meter configured without one.
constexpr std::uint32_t SeedFromAddress(std::string_view address) {
    std::uint32_t h = 2166136261u;
    for (char c : address) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}

}  // namespace metersim
