// The cursor in the text window, its motion, and scrolling.
#pragma once

#include <cstdint>

struct Line;

// Clamps the cursor's row, puts the cursor on its line at the column Up and
// Down aim for, and refreshes the position.
void place_cursor();
// Puts the cursor on the character at byte index col - 1 (or the start of the
// character holding it) of the cursor line.
void set_col(int col);
void set_row(int row);
// Puts the cursor at display column col (from 1) of the cursor line, on the
// start of the character that covers it.
void set_display_col(int col);
// Puts the console cursor at the view's cursor, first moving the window
// sideways (and redrawing it) when the cursor would not show.
void put_cursor();
// Puts the console cursor there without moving the window.
void show_cursor();

void move_cursor(int dx, int dy);
void step_up(int32_t& number);
int step_down(int32_t& number);
void scroll_rows(int32_t count);
void cursor_to_bol();
void cursor_to_eol();
void goto_top();
void goto_bottom();
void cursor_to_top_row();
void cursor_to_bottom_row();
// Line n (1..line_count) becomes the top row, under the cursor; the column
// stays.
void show_line_at_top(int32_t n);
// The same, with the cursor in column 1 and the window back at the lines'
// first column.
void show_line_start_at_top(int32_t n);
// The window row and display column (from 1) shown at screen cell (x, y). False for
// the status and mode lines, the gutter and rows past the last line shown.
bool text_place_at(int x, int y, int& row, int& col);
