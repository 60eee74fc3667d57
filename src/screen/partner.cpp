/*
 * Keeps two bracket marks per view: a changed pair is stored first, then the rows of the old and
 * new marks are redrawn, and draw_row has highlight_pair colour their cells.
 */
#include "screen/partner.h"

#include "screen/colours.h"
#include "screen/cursor.h"
#include "screen/rows.h"
#include "screen/view.h"
#include "store/lines.h"

#include <array>

namespace {

bool same(const PairMark& a, const PairMark& b) {
    return a.number == b.number && a.index == b.index;
}

// Draws the row showing line `number` again, if the window shows it.
void redraw_line(int32_t number) {
    if (number == 0) return;
    const View& v = cur_view();
    for (int i = 0; i < v.rows_shown; i++) {
        if (v.row_number[i] != number) continue;
        draw_row(i + 1);
        put_cursor();
        return;
    }
}

} // namespace

// An unchanged pair draws nothing; order counts, so the same two marks swapped are drawn again.
void show_pair(PairMark a, PairMark b) {
    std::array<PairMark, 2>& marks = cur_view().pair_marks;
    if (same(a, marks[0]) && same(b, marks[1])) return;
    // Copied before the overwrite, since the old rows must be drawn again to lose their highlight.
    const std::array<PairMark, 2> old = marks;
    marks = {a, b};
    for (const PairMark& m : {old[0], old[1], a, b})
        redraw_line(m.number);
}

void highlight_pair(const Line* line, Column left, int width, console::Cell* cells) {
    if (!cur_screen().colour_on) return; // with colours off every cell is plain text
    const int32_t number = line_number(line);
    const LineText text{line_text(line), line_len(line), nullptr, number};
    for (const PairMark& m : cur_view().pair_marks) {
        if (m.number != number || m.index >= text.len) continue;
        const Column at = locate(text, ByteIndex{m.index}).column;
        // With left 20, a bracket at column 25 takes cell 5, while one at column 19 gives -1 and
        // is skipped.
        const int32_t cell = at.n - left.n;
        if (cell >= 0 && cell < width) cells[cell].attr = colour_pair;
    }
}
