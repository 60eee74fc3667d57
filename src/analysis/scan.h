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
    }
#endif
    while (i < n && s[i] != a && s[i] != b)
        i++;
    return i;
}

#ifdef TESSALY_SSE2
// Up to 16 bytes from s as one vector; bytes past len (len < 16) are `pad`,
// and nothing past s + len is read.
inline __m128i load_part(const unsigned char* s, int32_t len, unsigned char pad) {
    if (len >= 16) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    alignas(16) unsigned char buf[16];
    std::memset(buf, pad, sizeof buf);
    std::memcpy(buf, s, static_cast<std::size_t>(len));
    return _mm_load_si128(reinterpret_cast<const __m128i*>(buf));
}

// Stores the first len bytes (at most 16) of v at out.
inline void store_part(unsigned char* out, __m128i v, int32_t len) {
    if (len >= 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
        return;
    }
    alignas(16) unsigned char buf[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(buf), v);
    std::memcpy(out, buf, static_cast<std::size_t>(len));
}
#endif

} // namespace scan
