// Word motion and tab alignment.
#include "screen/word_motion.h"

#include "screen/cursor.h"
#include "screen/rows.h"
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
    set_col(cur_col + n);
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
    set_col(cur_col + n);
    return 0;
}

int tab_align() {
    const Line* line = cursor_line();
    if (cursor_number() <= 1 || cur_col <= line->len) return 0;
    const Line* above = line->prev;
    int32_t count = above->len - cur_col;
    int32_t n = count > 0 ? blank_span(above->text + col_index, count) : 0;
    set_col(cur_col + n);
    return 0;
}
