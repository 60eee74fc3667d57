#include "screen/rows.h"
int text_rows = 23, right_edge = 80, show_numbers = 1, gutter_width = 6, gutter = 6;
std::vector<Line*> row_line(25);
std::vector<int32_t> row_number(25);
int rows_shown = 0;
int build_rows(Line*, int32_t) { return 0; }
void redraw_rows() {}
int draw_row(Line*, int32_t) { return 0; }
void refresh_view() {}
void setup_screen(Line*) {}
void toggle_numbers() {}
Line* top_line() { return row_line[0]; }
int32_t top_number() { return row_number[0]; }
int32_t bottom_number() { return row_number[0]; }
Line* cursor_line() { return row_line[0]; }
int32_t cursor_number() { return row_number[0]; }
int cursor_col() { return 1; }
int cursor_row() { return 1; }
void text_window() {}
void whole_window() {}
void rows_reset() {}
