#pragma once
// A fixed-size set of board cells as bits, with the whole-set shifts the board searches use.
// Words is the number of 64-bit words; bit i lives in word i / 64.
#include <array>
#include <bit>
#include <cstdint>
#include <type_traits>

#if defined(__BMI2__)
#include <immintrin.h>
#endif

namespace rules {

// Bit count without relying on a popcount instruction being enabled for the build target
// (the library fallback is an out-of-line call, several times slower than this).
constexpr int countBits(std::uint64_t w) {
#if defined(__POPCNT__)
    if (!std::is_constant_evaluated()) return __builtin_popcountll(w);
#endif
    w = w - ((w >> 1) & 0x5555555555555555ull);
    w = (w & 0x3333333333333333ull) + ((w >> 2) & 0x3333333333333333ull);
    w = (w + (w >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<int>((w * 0x0101010101010101ull) >> 56);
}

template <int Words>
struct CellBits {
    static_assert(Words >= 1);
    // No default initialiser, so that arrays of sets (move lists) cost nothing to create;
    // CellBits{} is the empty set.
    std::array<std::uint64_t, Words> word;

    static constexpr CellBits bit(int i) {
        CellBits b{};
        b.word[i >> 6] = 1ull << (i & 63);
        return b;
    }
    // `length` bits from bit `first`.
    static constexpr CellBits range(int first, int length) {
        CellBits b{};
        for (int i = first; i < first + length; ++i) b.word[i >> 6] |= 1ull << (i & 63);
        return b;
    }

    // Every bit from bit `first` up.
    static constexpr CellBits from(int first) {
        CellBits b{};
        for (int k = first >> 6; k < Words; ++k) b.word[k] = k == first >> 6 ? ~0ull << (first & 63) : ~0ull;
        return b;
    }

    constexpr void set(int i) { word[i >> 6] |= 1ull << (i & 63); }
    constexpr bool test(int i) const { return (word[i >> 6] >> (i & 63)) & 1u; }

    constexpr bool any() const {
        std::uint64_t all = 0;
        for (std::uint64_t w : word) all |= w;
        return all != 0;
    }
    constexpr int count() const {
        int n = 0;
        for (std::uint64_t w : word) n += countBits(w);
        return n;
    }
    // Index of the lowest set bit; only for a set that is not empty.
    constexpr int lowest() const {
        for (int k = 0; k < Words; ++k)
            if (word[k] != 0) return k * 64 + std::countr_zero(word[k]);
        return -1;
    }
    // Index of the n-th set bit counting from 0 at the lowest; only for n < count().
    constexpr int nth(int n) const {
        for (int k = 0; k < Words; ++k) {
            std::uint64_t w = word[k];
            const int inWord = countBits(w);
            if (n >= inWord) {
                n -= inWord;
                continue;
            }
#if defined(__BMI2__)
            if (!std::is_constant_evaluated()) return k * 64 + std::countr_zero(_pdep_u64(1ull << n, w));
#endif
            for (; n > 0; --n) w &= w - 1;
            return k * 64 + std::countr_zero(w);
        }
        return -1;
    }
    // Calls visit(i) for each set bit, lowest first.
    template <typename Visit>
    constexpr void forEachBit(Visit visit) const {
        for (int k = 0; k < Words; ++k)
            for (std::uint64_t w = word[k]; w != 0; w &= w - 1) visit(k * 64 + std::countr_zero(w));
    }

    constexpr bool intersects(const CellBits& o) const {
        std::uint64_t all = 0;
        for (int k = 0; k < Words; ++k) all |= word[k] & o.word[k];
        return all != 0;
    }
    constexpr CellBits without(const CellBits& o) const {
        CellBits r{};
        for (int k = 0; k < Words; ++k) r.word[k] = word[k] & ~o.word[k];
        return r;
    }
    friend constexpr CellBits operator|(const CellBits& a, const CellBits& b) {
        CellBits r{};
        for (int k = 0; k < Words; ++k) r.word[k] = a.word[k] | b.word[k];
        return r;
    }
    friend constexpr CellBits operator&(const CellBits& a, const CellBits& b) {
        CellBits r{};
        for (int k = 0; k < Words; ++k) r.word[k] = a.word[k] & b.word[k];
        return r;
    }
    friend constexpr bool operator==(const CellBits& a, const CellBits& b) {
        std::uint64_t diff = 0;
        for (int k = 0; k < Words; ++k) diff |= a.word[k] ^ b.word[k];
        return diff == 0;
    }

    // A shift down by one place within each word: for sets whose bottom bit of every word is
    // known to be clear of what is shifted out.
    constexpr CellBits wordsDownOne() const {
        CellBits r{};
        for (int k = 0; k < Words; ++k) r.word[k] = word[k] >> 1;
        return r;
    }

    // Every bit moved Shift places towards the high end (bits past the last word are lost).
    template <int Shift>
    constexpr CellBits shiftUp() const {
        static_assert(Shift > 0 && Shift <= 64);
        CellBits r{};
        for (int k = Words - 1; k >= 0; --k) {
            std::uint64_t w = 0;
            if constexpr (Shift < 64) {
                w = word[k] << Shift;
                if (k > 0) w |= word[k - 1] >> (64 - Shift);
            } else if (k > 0) {
                w = word[k - 1];
            }
            r.word[k] = w;
        }
        return r;
    }
    // Every bit moved Shift places towards bit 0 (bits below 0 are lost).
    template <int Shift>
    constexpr CellBits shiftDown() const {
        static_assert(Shift > 0 && Shift <= 64);
        CellBits r{};
        for (int k = 0; k < Words; ++k) {
            std::uint64_t w = 0;
            if constexpr (Shift < 64) {
                w = word[k] >> Shift;
                if (k + 1 < Words) w |= word[k + 1] << (64 - Shift);
            } else if (k + 1 < Words) {
                w = word[k + 1];
            }
            r.word[k] = w;
        }
        return r;
    }
};

}  // namespace rules
