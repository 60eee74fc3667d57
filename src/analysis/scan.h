// Scans of a line's bytes for the lexers: 16 bytes at a time where the
// machine has SSE2 (every x86-64 does), one at a time elsewhere and when
// lexer_fast is 0.
#pragma once

#include "analysis/lexer.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define TESSALY_SSE2 1
#endif

namespace scan {

// The index of the first byte from i (below n) that is a or b; n when none is.
inline int32_t find_either(const unsigned char* s, int32_t i, int32_t n, unsigned char a,
                           unsigned char b) {
#ifdef TESSALY_SSE2
    if (lexer_fast) {
        const __m128i va = _mm_set1_epi8(static_cast<char>(a));
        const __m128i vb = _mm_set1_epi8(static_cast<char>(b));
        for (; i + 16 <= n; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const unsigned m = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb))));
            if (m != 0) return i + __builtin_ctz(m);
        }
        if (i < n && n >= 16) {
            // The last bytes, in the block that ends with the line.
            const int32_t at = n - 16;
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at));
            const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(
                                   _mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)))) &
                               (0xFFFFu << (i - at));
            return m != 0 ? at + __builtin_ctz(m) : n;
        }
    }
#endif
    while (i < n && s[i] != a && s[i] != b)
        i++;
    return i;
}

#ifdef TESSALY_SSE2
// 16 zero bytes, 16 bytes of all ones, 16 zero bytes: the lane masks below.
alignas(16) inline constexpr unsigned char lane_table[48] = {
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};

// All ones in lanes k >= from (0..16), zero below.
inline __m128i lanes_from(int32_t from) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(lane_table + 16 - from));
}
// All ones in lanes k < end (0..16), zero from there.
inline __m128i lanes_below(int32_t end) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(lane_table + 32 - end));
}

// The block of a line of n >= 16 bytes that holds byte i: the 16 from i, or
// at the line's end the 16 ending there, whose first `skip` lanes come
// before i. Nothing outside the line is read or written.
struct Block {
    int32_t at;   // index of lane 0
    int32_t skip; // lanes before i
};
inline Block block_at(int32_t i, int32_t n) {
    return i + 16 <= n ? Block{i, 0} : Block{n - 16, i - (n - 16)};
}
#endif

} // namespace scan
