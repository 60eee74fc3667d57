// Scans of a line's bytes for the lexers: 16 bytes at a time where the
// machine has SSE2 (every x86-64 does), one at a time elsewhere and when
// `fast` is false (the document's lexer options say so).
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
                           unsigned char b, bool fast) {
#ifdef TESSALY_SSE2
    if (fast) {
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
#else
    (void)fast;
#endif
    while (i < n && s[i] != a && s[i] != b)
        i++;
    return i;
}

// Codes the bytes from i (below n) as `code` up to and including the first
// that is a or b, whose index it returns; n, with all of them coded, when
// none is. Bytes after the one found may be coded too, to be coded again.
inline int32_t code_to_either(const unsigned char* s, unsigned char* attr, int32_t i, int32_t n,
                              unsigned char a, unsigned char b, unsigned char code, bool fast);

#ifdef TESSALY_SSE2
// 16 zero bytes, 16 bytes of all ones, 16 zero bytes: the lane masks below.
alignas(16) constexpr unsigned char lane_table[48] = {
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
// Stores 16 codes at out but for the first `skip` lanes, which keep theirs.
inline void store_from(unsigned char* out, int32_t skip, __m128i codes) {
    __m128i* block = reinterpret_cast<__m128i*>(out);
    if (skip != 0) {
        const __m128i own = lanes_from(skip);
        codes =
            _mm_or_si128(_mm_andnot_si128(own, _mm_loadu_si128(block)), _mm_and_si128(own, codes));
    }
    _mm_storeu_si128(block, codes);
}

// The codes of a block's brackets at `depth` before the block, from o and c,
// all ones at its openers and at its closers: an opener is coded with the
// depth after it, a closer with the depth before it, each d mod 128 for
// d >= 1 and ATTR_UNBALANCED below; other lanes 0. rel holds those depths
// less `depth`, change the depth after the block less `depth`.
struct BracketCodes {
    __m128i code;
    __m128i rel;
    int32_t change;
    int32_t low; // the lowest running depth less `depth` (0 or less)
};
inline BracketCodes bracket_codes(__m128i o, __m128i c, int32_t depth) {
    // Running depth relative to the block's start, after each byte.
    __m128i d = _mm_sub_epi8(c, o);
    d = _mm_add_epi8(d, _mm_slli_si128(d, 1));
    d = _mm_add_epi8(d, _mm_slli_si128(d, 2));
    d = _mm_add_epi8(d, _mm_slli_si128(d, 4));
    d = _mm_add_epi8(d, _mm_slli_si128(d, 8));
    const __m128i rel = _mm_sub_epi8(d, c);
    // Whether depth + rel >= 1: exact in bytes with the depth held to
    // [-17, 17], since rel lies in [-15, 16].
    const int32_t held = depth < -17 ? -17 : depth > 17 ? 17 : depth;
    const __m128i positive = _mm_cmpgt_epi8(
        _mm_add_epi8(rel, _mm_set1_epi8(static_cast<char>(held))), _mm_setzero_si128());
    // (depth + rel) mod 128, from the depth's low byte.
    const __m128i mod = _mm_and_si128(
        _mm_add_epi8(rel, _mm_set1_epi8(static_cast<char>(depth & 255))), _mm_set1_epi8(127));
    const __m128i unbalanced = _mm_set1_epi8(static_cast<char>(ATTR_UNBALANCED));
    const __m128i code = _mm_and_si128(
        _mm_or_si128(_mm_and_si128(positive, mod), _mm_andnot_si128(positive, unbalanced)),
        _mm_or_si128(o, c));
    // The least of the running depths, compared as unsigned bytes with the sign flipped.
    __m128i m = _mm_xor_si128(d, _mm_set1_epi8(static_cast<char>(0x80)));
    m = _mm_min_epu8(m, _mm_srli_si128(m, 8));
    m = _mm_min_epu8(m, _mm_srli_si128(m, 4));
    m = _mm_min_epu8(m, _mm_srli_si128(m, 2));
    m = _mm_min_epu8(m, _mm_srli_si128(m, 1));
    const int32_t least = static_cast<int32_t>(_mm_cvtsi128_si32(m) & 0xFF) - 0x80;
    return BracketCodes{code, rel, static_cast<signed char>(_mm_extract_epi16(d, 7) >> 8),
                        least < 0 ? least : 0};
}
#endif

inline int32_t code_to_either(const unsigned char* s, unsigned char* attr, int32_t i, int32_t n,
                              unsigned char a, unsigned char b, unsigned char code, bool fast) {
#ifdef TESSALY_SSE2
    if (fast && n >= 16) {
        const __m128i va = _mm_set1_epi8(static_cast<char>(a));
        const __m128i vb = _mm_set1_epi8(static_cast<char>(b));
        const __m128i codes = _mm_set1_epi8(static_cast<char>(code));
        while (i < n) {
            const Block k = block_at(i, n);
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k.at));
            store_from(attr + k.at, k.skip, codes);
            const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(
                                   _mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)))) &
                               (0xFFFFu << k.skip);
            if (m != 0) return k.at + __builtin_ctz(m);
            i = k.at + 16;
        }
        return n;
    }
#endif
    const int32_t j = find_either(s, i, n, a, b, fast);
    std::memset(attr + i, code, static_cast<std::size_t>((j < n ? j + 1 : n) - i));
    return j;
}

} // namespace scan
