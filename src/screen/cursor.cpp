// The cursor in the text window, its motion, and scrolling.
#include "screen/cursor.h"

#include "console/console.h"
#include "screen/rows.h"
#include "screen/status.h"

int cur_row = 1;
int cur_col = 1;
int col_index = 0;

void put_cursor() { console::gotoxy(cur_col + gutter, cur_row); }

void place_cursor() {
    if (cur_row > rows_shown) cur_row = rows_shown;
    put_cursor();
    dirty_position = 1;
    update_status();
}

void set_col(int col) {
    cur_col = col;
    col_index = col - 1;
    place_cursor();
}

void set_row(int row) {
    cur_row = row;
    place_cursor();
}

void move_cursor(int, int) {}
void step_up(Line*&, int32_t&) {}
int step_down(Line*&, int32_t&) { return 0; }
void scroll_rows(int32_t) {}
void cursor_to_bol() {}
void cursor_to_eol() {}
void goto_top() {}
void goto_bottom() {}
void cursor_to_top_row() {}
void cursor_to_bottom_row() {}
int goto_line() { return 0; }

void cursor_reset() {
    cur_row = 1;
    cur_col = 1;
    col_index = 0;
}
