#include "console/looks.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace console::term {

namespace {

// One cell of the pass: its look from `attr`, the attribute the cell before
// is drawn in (in place; before the first cell, one that no blank takes),
// which then becomes its own.
inline void look_cell(const Cell* cells, const Cell* shown, int from, int to, Cell* look,
                      char* alike, int x, std::uint64_t& attr, bool& odd, RowLook& r) {
    const std::uint64_t v = cell_bits(cells[x]), text = v & char_and_marks;
    attr = drawn_attr(v, attr);
    // A plain ASCII character, with no marks, is 0x20 to 0x7E here.
    odd |= text - 0x20 >= 0x5F;
    const std::uint64_t c = text | attr;
    look[x] = std::bit_cast<Cell>(c);
    if (x < from) return;
    r.shown_wide |= shown[x].ch == wide_right;
    const bool same = bits_look_same(c, cell_bits(shown[x]));
    alike[x] = same;
    if (r.first == to) {
        if (same) return;
        r.first = x;
    }
    r.changed += !same;
    r.showing += (c & char_and_marks) != U' ';
}

} // namespace

RowLook look_row_plain(const Cell* cells, const Cell* shown, int from, int to, Cell* look,
                       char* alike) {
    RowLook r{.first = to};
    std::uint64_t attr = blink;
    bool odd = false;
    for (int x = 0; x < to; x++)
        look_cell(cells, shown, from, to, look, alike, x, attr, odd, r);
    r.plain = !odd;
    return r;
}

#if defined(__SSE2__)

namespace {

inline __m128i ones_where(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// The first and the second halves of four cells: their characters, and
// their attributes with the spare byte and the marks above them.
inline void split_cells(const Cell* c, __m128i& chars, __m128i& rest) {
    const __m128 a = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c)));
    const __m128 b = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 2)));
    chars = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    rest = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
}

// Bit i of a four-bit set as byte i, 0 or 1.
inline std::uint32_t flag_bytes(unsigned bits) {
    return (bits * 0x0020'4081u) & 0x0101'0101u;
}

constexpr unsigned char bit_count[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

} // namespace

RowLook look_row(const Cell* cells, const Cell* shown, int from, int to, Cell* look, char* alike) {
    RowLook r{.first = to};
    const __m128i zero = _mm_setzero_si128();
    const __m128i space = _mm_set1_epi32(' ');
    const __m128i attr_mask = _mm_set1_epi32(0xFF);
    const __m128i blink_lanes = _mm_set1_epi32(0x80);
    const __m128i background_and_blink_lanes = _mm_set1_epi32(0xF0);
    const __m128i above_attr = _mm_set1_epi32(static_cast<int>(0xFFFF'FF00u));
    const __m128i marks_lanes = _mm_set1_epi32(static_cast<int>(0xFFFF'0000u));
    const __m128i cleared_lanes = _mm_set1_epi32(static_cast<int>(std::uint32_t{cleared} << 16));
    const __m128i apart_from_cleared_mask = _mm_set1_epi32(static_cast<int>(0xFFFF'FF70u));
    const __m128i blank_or_blinking = _mm_set1_epi32(static_cast<int>(0xFFFF'FF80u));
    const __m128i sign = _mm_set1_epi32(static_cast<int>(0x8000'0000u));
    const __m128i last_plain = _mm_set1_epi32(static_cast<int>(0x8000'005Eu));
    const __m128i wide_right_lanes = _mm_set1_epi32(static_cast<int>(wide_right));
    // Lane 3 of `before_raw`: the attribute of the cell before the four, as
    // stored; of `carry` (every lane): the one it is drawn in. Before the
    // first cell both are a blinking one, which no blank takes after.
    __m128i before_raw = blink_lanes, carry = blink_lanes;
    __m128i odd = zero, shown_wide = zero;
    int x = 0;
    for (; x + 4 <= to; x += 4) {
        __m128i chars, rest;
        split_cells(cells + x, chars, rest);
        const __m128i attr = _mm_and_si128(rest, attr_mask);
        // A blank takes the attribute of the cell before when their stored
        // attributes agree in background and blink: one that took another's
        // did so because they agreed in both.
        const __m128i before =
            _mm_or_si128(_mm_slli_si128(attr, 4), _mm_srli_si128(before_raw, 12));
        const __m128i apart =
            _mm_or_si128(_mm_xor_si128(chars, space),
                         _mm_and_si128(_mm_or_si128(_mm_xor_si128(attr, before),
                                                    _mm_and_si128(attr, blink_lanes)),
                                       background_and_blink_lanes));
        // The drawn attributes: each blank that takes after the cell before
        // gets that cell's, passed along a lane, then two lanes, at a time.
        __m128i takes = _mm_cmpeq_epi32(apart, zero);
        __m128i drawn = ones_where(takes, carry, attr);
        drawn = ones_where(takes, _mm_or_si128(_mm_slli_si128(drawn, 4), _mm_srli_si128(carry, 12)),
                           drawn);
        takes = _mm_and_si128(takes, _mm_slli_si128(takes, 4));
        drawn = ones_where(takes, _mm_or_si128(_mm_slli_si128(drawn, 8), _mm_srli_si128(carry, 8)),
                           drawn);
        carry = _mm_shuffle_epi32(drawn, _MM_SHUFFLE(3, 3, 3, 3));
        before_raw = attr;
        const __m128i drawn_rest = _mm_or_si128(_mm_and_si128(rest, above_attr), drawn);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(look + x),
                         _mm_unpacklo_epi32(chars, drawn_rest));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(look + x + 2),
                         _mm_unpackhi_epi32(chars, drawn_rest));
        // Not a plain ASCII character: marks, or a character below 0x20 or
        // above 0x7E (compared as unsigned numbers).
        odd = _mm_or_si128(odd, _mm_and_si128(rest, marks_lanes));
        odd = _mm_or_si128(
            odd, _mm_cmpgt_epi32(_mm_xor_si128(_mm_sub_epi32(chars, space), sign), last_plain));
        if (x + 4 <= from) continue;
        __m128i shown_chars, shown_rest;
        split_cells(shown + x, shown_chars, shown_rest);
        shown_wide = _mm_or_si128(shown_wide, _mm_cmpeq_epi32(shown_chars, wide_right_lanes));
        const __m128i same = _mm_cmpeq_epi32(
            _mm_or_si128(_mm_xor_si128(chars, shown_chars), _mm_xor_si128(drawn_rest, shown_rest)),
            zero);
        // A blank without marks that does not blink where a cleared cell of
        // its background shows.
        const __m128i on_cleared = _mm_cmpeq_epi32(
            _mm_or_si128(
                _mm_or_si128(_mm_xor_si128(chars, space), _mm_xor_si128(shown_chars, space)),
                _mm_or_si128(_mm_and_si128(_mm_xor_si128(_mm_xor_si128(drawn_rest, shown_rest),
                                                         cleared_lanes),
                                           apart_from_cleared_mask),
                             _mm_and_si128(drawn_rest, blank_or_blinking))),
            zero);
        const __m128i blank = _mm_cmpeq_epi32(
            _mm_or_si128(_mm_xor_si128(chars, space), _mm_and_si128(drawn_rest, marks_lanes)),
            zero);
        const unsigned in_row = x >= from ? 0xFu : (0xFu << (from - x)) & 0xFu;
        const unsigned alike_bits = static_cast<unsigned>(
            _mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(same, on_cleared))));
        const std::uint32_t flags = flag_bytes(alike_bits);
        std::memcpy(alike + x, &flags, 4);
        const unsigned differ = ~alike_bits & in_row;
        unsigned showing =
            ~static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(blank))) & in_row;
        if (r.first == to) {
            if (differ == 0) continue;
            const int k = __builtin_ctz(differ);
            r.first = x + k;
            showing &= 0xFu << k;
        }
        r.changed += bit_count[differ];
        r.showing += bit_count[showing];
    }
    // The last cells one at a time, on from the attribute of the cell before.
    std::uint64_t attr = std::uint64_t{static_cast<std::uint32_t>(_mm_cvtsi128_si32(carry))} << 32;
    bool odd_tail = false;
    for (; x < to; x++)
        look_cell(cells, shown, from, to, look, alike, x, attr, odd_tail, r);
    r.plain = !odd_tail && _mm_movemask_epi8(_mm_cmpeq_epi32(odd, zero)) == 0xFFFF;
    r.shown_wide |= _mm_movemask_epi8(shown_wide) != 0;
    return r;
}

#else

RowLook look_row(const Cell* cells, const Cell* shown, int from, int to, Cell* look, char* alike) {
    return look_row_plain(cells, shown, from, to, look, alike);
}

#endif

int four_alike_end(const char* alike, int at, int end, int& last) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; at + 16 <= end; at += 16) {
        const auto differ = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(alike + at)), zero)));
        // Bit k + 3 stands for cell at + k, bits 0 to 2 for the three before
        // at, set where they are `last` or before it.
        const int since = at - last;
        const unsigned before = since >= 4 ? 0u : 7u >> (since - 1);
        const unsigned shows = ~(differ << 3 | before);
        const unsigned fourth = shows & shows >> 1 & shows >> 2 & shows >> 3 & 0xFFFFu;
        if (fourth != 0) {
            const int p = at + __builtin_ctz(fourth);
            last = p - 4;
            return p;
        }
        if (differ != 0) last = at + 31 - __builtin_clz(differ);
    }
#endif
    for (; at < end; at++) {
        if (!alike[at])
            last = at;
        else if (at - last == 4)
            return at;
    }
    return at;
}

} // namespace console::term
