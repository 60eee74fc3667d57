// How the cells of a row are to look on the terminal, and whether it shows
// them so already: the painter's one pass over each row it paints.
#pragma once

#include "console/console.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace console::term {

// A cell as the 64-bit number it is stored as, and the parts of that number.
static_assert(std::endian::native == std::endian::little);
inline std::uint64_t cell_bits(const Cell& c) {
    return std::bit_cast<std::uint64_t>(c);
}
constexpr std::uint64_t char_and_marks = 0xFFFF'0000'FFFF'FFFF, attr_bits = 0xFFull << 32,
                        blink = 0x80ull << 32, background_and_blink = 0xF0ull << 32;

// The marks of a cell cleared to the end of its row: it shows the background
// only. No entry of the table of marks is this one.
constexpr std::uint16_t cleared = 0xFFFF;

// A blank shows nothing but its background, so it is drawn in the colours
// of the cell before it when their backgrounds agree and neither blinks
// (some terminals show blinking as a bright background): the terminal is
// then told to change colours less often, on nearly every row. A blank here
// is a space, with or without marks. The attributes stand in place in cells'
// numbers; which cells are blank follows no pattern a branch could foresee,
// so the choice is made by masks.
inline std::uint64_t drawn_attr(std::uint64_t cell, std::uint64_t before) {
    const std::uint64_t a = cell & attr_bits;
    // 0 for a blank of the background before it, neither blinking
    const std::uint64_t apart = (static_cast<std::uint32_t>(cell) ^ U' ') |
                                (((a ^ before) | (a & blink)) & background_and_blink);
    const std::uint64_t keep = std::uint64_t{0} - (apart == 0);
    return (before & keep) | (a & ~keep);
}

// A cell to be written and one the terminal shows look alike: they are the
// same, or a blank that does not blink stands where the row was cleared in
// its background.
inline bool bits_look_same(std::uint64_t c, std::uint64_t s) {
    // 0 where s is a cleared cell and c a blank of its background that does
    // not blink (the foreground of either and a blink of s do not count)
    constexpr std::uint64_t cleared_blank = U' ' | std::uint64_t{cleared} << 48;
    const std::uint64_t apart_from_cleared = ((s & ~attr_bits) ^ cleared_blank) |
                                             ((c & ~attr_bits) ^ U' ') | ((c ^ s) & 0x70ull << 32) |
                                             (c & blink);
    return std::min(c ^ s, apart_from_cleared) == 0;
}

// What the pass found in cells from..to-1 of a row.
struct RowLook {
    int first = 0;     // the first whose look the terminal does not show; `to` when none
    int changed = 0;   // from first on: how many the terminal does not show
    int showing = 0;   // from first on: how many show more than a background
    bool plain = true; // every cell before `to` is a plain ASCII character without marks
    // The terminal may show the right half of a wide character from `from`
    // on (this may be set for a cell or three before it).
    bool shown_wide = false;
};

// The look of cells 0..to-1 of a row (each in the attribute it is drawn in)
// into look, and for cells from..to-1 whether `shown`, the terminal's copy
// of the row, shows that look already into alike (1 or 0). Four cells at a
// time where the machine has SSE2.
RowLook look_row(const Cell* cells, const Cell* shown, int from, int to, Cell* look, char* alike);
// The same, one cell at a time.
RowLook look_row_plain(const Cell* cells, const Cell* shown, int from, int to, Cell* look,
                       char* alike);

// Where a run of cells to be written ends before `end`, looking from `at`
// on: at the first cell that is the fourth in a row the terminal shows
// already (alike, after the pass) since `last`, a cell it does not show or
// the one before the run; the cells between `last` and `at` it shows. `last`
// follows: it becomes the last cell before the one returned that the
// terminal does not show, if there is one. Returns `end` (`at`, if that is
// later) when no cell is a fourth.
int four_alike_end(const char* alike, int at, int end, int& last);

} // namespace console::term
