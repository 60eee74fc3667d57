/*
 * Holds one coloured byte span per view: showing or clearing it changes the span first and then
 * redraws its line's row, whose drawing colours the cells through mark_found_cells.
 */
#include "screen/found.h"

#include "screen/colours.h"
#include "screen/cursor.h"
#include "screen/rows.h"
#include "screen/view.h"
#include "store/lines.h"

#include <algorithm>

namespace {

// Draws the row of line `number` again if the window shows it.
void draw_line_row(int32_t number) {
    const View& v = cur_view();
    for (int row = 1; row <= v.rows_shown; row++)
        if (v.row_number[row - 1] == number) {
            draw_row(row);
            show_cursor();
            return;
        }
}

} // namespace

void mark_found_cells(const FoundSpan& found, const Line* line, int32_t number, Column left,
                      int width, console::Cell* cells) {
    if (found.number != number || found.end <= found.start) return;
    const LineText text{line_text(line), line_len(line)};
    const int32_t to = std::min(found.end, text.len);
    if (found.start >= to) return;
    // With left 8, bytes [10, 14) of one-cell characters give cells 2 to 5; the limits 0 and width
    // keep the writes inside cells.
    const int32_t first = std::max(locate(text, ByteIndex{found.start}).column.n - left.n, 0);
    const int32_t last = std::min(locate(text, ByteIndex{to}).column.n - left.n, width);
    for (int32_t c = first; c < last; c++)
        cells[c].attr = colour_match;
}

void show_found(const FoundSpan& found) {
    clear_found();
    cur_view().found = found;
    draw_line_row(found.number);
}

void clear_found() {
    View& v = cur_view();
    const int32_t number = v.found.number;
    if (number == 0) return;
    v.found = FoundSpan{};
    // The lines may have become fewer since the span was set; a number past the last has no row to
    // draw.
    if (number <= cur_store().line_count) draw_line_row(number);
}
