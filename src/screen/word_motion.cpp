// Word motion and tab alignment.
#include "screen/word_motion.h"

#include "screen/columns.h"
#include "screen/cursor.h"
#include "screen/rows.h"
#include "screen/view.h"
#include "store/chars.h"
#include "store/lines.h"
#include "store/words.h"

int word_right() {
    const Cursor& c = cur_view().cursor;
    int32_t d = line_len(cursor_line()) - c.index;
    if (d <= 0 && cursor_number() < cur_store().line_count) {
        move_cursor(0, 1);
        set_col(1);
        d = line_len(cursor_line());
    }
    // Beyond the end of the last line: back to just after its last character.
    int32_t n = d > 0 ? word_span(line_text(cursor_line()) + c.index, d) : d;
    set_col(c.index + 1 + n);
    return 0;
}

int word_left() {
    const Cursor& c = cur_view().cursor;
    if (c.col <= 1 && cursor_number() > 1) {
        move_cursor(0, -1);
        set_col(line_len(cursor_line()) + 1);
        return 0;
    }
    // Columns beyond the end are blanks, never read from the text.
    const Line* line = cursor_line();
    const int32_t len = line_len(line);
    int32_t from = c.index < len ? c.index : len;
    int32_t n = (from - c.index) + word_span(line_text(line) + from, -from);
    set_col(c.index + 1 + n);
    return 0;
}

namespace {

// The column Tab goes to from column c under the line above: past the item
// of that line at c and the blanks after it, to the next item; under the last
// character of the line when only blanks follow; just past its end when no
// blank follows; c itself from the last character on.
Column align_column(const Line* above, Column c) {
    const LineText text{line_text(above), line_len(above)};
    Place from = place_at(text, c);
    if (text.len == 0) return c;
    int32_t last = prev_char(text.text, text.len, text.len);
    if (from.index.n >= last) return c;
    int32_t count = last - from.index.n;
    int32_t n = blank_span(text.text + from.index.n, count);
    if (n > count) return line_width(text);
    return locate(text, ByteIndex{from.index.n + n}).column;
}

} // namespace

int tab_align() {
    const Cursor& c = cur_view().cursor;
    const Line* line = cursor_line();
    if (cursor_number() <= 1 || c.index < line_len(line)) return 0;
    Column to = align_column(prev_line(line), Column{c.col - 1});
    if (to.n > c.col - 1) set_display_col(to.n + 1);
    return 0;
}
