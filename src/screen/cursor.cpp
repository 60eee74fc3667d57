#include "screen/cursor.h"
int cur_row = 1, cur_col = 1, col_index = 0;
void place_cursor() {}
void set_col(int) {}
void set_row(int) {}
void put_cursor() {}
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
void cursor_reset() {}
