#include "console/looks.h"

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

RowLook look_row(const Cell* cells, const Cell* shown, int from, int to, Cell* look, char* alike) {
    RowLook r{.first = to};
    std::uint64_t attr = blink;
    bool odd = false;
    for (int x = 0; x < to; x++)
        look_cell(cells, shown, from, to, look, alike, x, attr, odd, r);
    r.plain = !odd;
    return r;
}

int four_alike_end(const char* alike, int at, int end, int& last) {
    for (; at < end; at++) {
        if (!alike[at])
            last = at;
        else if (at - last == 4)
            return at;
    }
    return at;
}

} // namespace console::term
