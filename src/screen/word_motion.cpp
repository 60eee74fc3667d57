// Word motion and tab alignment.
#include "screen/word_motion.h"

#include "screen/columns.h"
#include "screen/cursor.h"
#include "screen/rows.h"
#include "store/chars.h"
#include "store/lines.h"
#include "store/words.h"

int word_right() {
    int32_t d = cursor_line()->len - col_index;
    if (d <= 0 && cursor_number() < line_count) {
        move_cursor(0, 1);
        set_col(1);
        d = cursor_line()->len;
    }
    // Beyond the end of the last line: back to just after its last character.
    int32_t n = d > 0 ? word_span(cursor_line()->text + col_index, d) : d;
    set_col(col_index + 1 + n);
    return 0;
}

int word_left() {
    if (cur_col <= 1 && cursor_number() > 1) {
        move_cursor(0, -1);
        set_col(cursor_line()->len + 1);
        return 0;
    }
    // Columns beyond the end are blanks, never read from the text.
    const Line* line = cursor_line();
    int32_t from = col_index < line->len ? col_index : line->len;
    int32_t n = (from - col_index) + word_span(line->text + from, -from);
    set_col(col_index + 1 + n);
    return 0;
}

namespace {

// The column Tab goes to from column c under the line above: past the item
// of that line at c and the blanks after it, to the next item; under the last
// character of the line when only blanks follow; just past its end when no
// blank follows; c itself from the last character on.
Column align_column(const Line& above, Column c) {
    LineText text{above.text, above.len};
    Place from = place_at(text, c);
    if (above.len == 0) return c;
    int32_t last = prev_char(above.text, above.len, above.len);
    if (from.index.n >= last) return c;
    int32_t count = last - from.index.n;
    int32_t n = blank_span(above.text + from.index.n, count);
    if (n > count) return line_width(text);
    return locate(text, ByteIndex{from.index.n + n}).column;
}

} // namespace

int tab_align() {
    const Line* line = cursor_line();
    if (cursor_number() <= 1 || col_index < line->len) return 0;
    Column to = align_column(*line->prev, Column{cur_col - 1});
    if (to.n > cur_col - 1) set_display_col(to.n + 1);
    return 0;
}
