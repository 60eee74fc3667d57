// Two views on the screen, one above the other: how they share the rows
// above the mode line, and what a view does when the text changed under it.
#pragma once

#include "screen/view.h"

#include <cstdint>

// The least rows a view takes, its status line among them, for two views to
// be shown: below twice this over the mode line only the current view shows.
constexpr int view_min_rows = 5;

// How many of `wanted` views (1 or 2) a console `rows` high shows.
int views_fitting(int wanted, int rows);

// Gives the `shown` views (1 or 2) the rows above the mode line of the
// console, the upper one the odd row; with one shown, views[only] takes them
// all. Each view's row table grows to its rows.
void lay_out_views(View* views, int shown, int only);

// Draws again the rows of the current view that show lines first to last.
void draw_lines(int32_t first, int32_t last);

// The window moves by `count` visible lines (negative: towards line 1), the
// cursor staying on its line while that is shown.
void scroll_keeping_cursor(int count);

// After the view's size or place changed: its rows are built again from the
// same top line, the cursor stays on its line where that is still shown, and
// its window and status line are drawn whole. Nothing outside them is
// cleared.
void redraw_resized_view();
