// The row table (which line each window row shows) and the window redraw.
#pragma once

#include "screen/columns.h"

#include <cstdint>
#include <vector>

struct Line;

// What the first and the last text column show for a line cut there.
constexpr char32_t marker_left = U'\u00AB';
constexpr char32_t marker_right = U'\u00BB';

// Fills the row table from line `number` on (under COMPRESS from the next
// visible line, else the nearest visible one before it).
int build_rows(int32_t number);
// Sets the gutter's width for the document's largest line number and its
// colon: six columns, wider from line 100000 on.
void fit_gutter();
void redraw_rows(); // fits the gutter, clears the window, draws every row in use
// True when the window's rows are left to be drawn once no key waits (keys
// wait now, or rows were left so already); then neither redraw_rows nor
// draw_row draws any row, and console::clrscr of the window may be left out.
bool rows_wait();
// Draws the rows left for later, if any, in the text window, and puts the
// console's window, cursor and colour back as they were; the console's idle
// hook.
void draw_waiting_rows();
// Draws window row `row` (1..rows_shown), the line row_number[row - 1]; -1
// when that line is hidden. The console's cursor is left where the drawing
// ends: the caller shows the cursor once its rows are drawn.
int draw_row(int row);
void refresh_view(); // rebuilds from the top row and redraws all
void setup_screen();
void toggle_numbers(); // F6

Line* top_line(); // handles: good until the lines change
int32_t top_number();
int32_t bottom_number();
Line* cursor_line();
int32_t cursor_number();

// Takes the sizes from the console: text_rows is its height less the two
// bars, right_edge its width; the row table grows to match.
void fit_to_console();
// After the console changed size: the row table is rebuilt from the same
// top line, the cursor stays on its line where that line is still shown
// (else on the nearest row), and the status line, the window and the mode
// line are drawn whole. Does nothing before the first screen.
void resize_view();

// Makes the text window the console's current window.
void text_window();
// Makes the whole screen the console's current window.
void whole_window();
