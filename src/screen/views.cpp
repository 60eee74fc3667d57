/*
 * Shares the rows above the mode line between one or two views, and redraws the current view after
 * a scroll or a resize. Laying out only stores sizes and draws nothing. Scroll and resize both
 * note the cursor's line number before build_rows, then look up the row that now shows it.
 */
#include "screen/views.h"

#include "console/console.h"
#include "screen/colours.h"
#include "screen/cursor.h"
#include "screen/rows.h"
#include "screen/status.h"

#include <algorithm>

int views_fitting(int wanted, int rows) {
    // One row goes to the mode line, so two views need 11 rows: 11 - 1 >= 2 * 5.
    return wanted >= 2 && rows - 1 >= 2 * view_min_rows ? 2 : 1;
}

namespace {

void place_view(View& v, int top, int height) {
    v.top = top;
    v.text_rows = std::max(height - 1, 1);
    v.right_edge = console::cols();
    if (static_cast<int>(v.row_number.size()) < v.text_rows) v.row_number.resize(v.text_rows);
}

} // namespace

void lay_out_views(View* views, int shown, int only) {
    const int above_mode = console::rows() - 1;
    if (shown < 2) {
        place_view(views[only], 1, above_mode);
        return;
    }
    // A console of 24 rows leaves 23: the upper view takes rows 1 to 12, the lower 13 to 23.
    const int upper = (above_mode + 1) / 2;
    place_view(views[0], 1, upper);
    place_view(views[1], 1 + upper, above_mode - upper);
}

void draw_lines(int32_t first, int32_t last) {
    const View& v = cur_view();
    for (int i = 0; i < v.rows_shown; i++)
        if (v.row_number[i] >= first && v.row_number[i] <= last) draw_row(i + 1);
}

namespace {

// The row that shows line `number`, or the nearest row in the window.
int row_of(const View& v, int32_t number) {
    if (v.rows_shown == 0) return 1;
    for (int i = 0; i < v.rows_shown; i++)
        if (v.row_number[i] >= number) return i + 1;
    return v.rows_shown;
}

} // namespace

void scroll_keeping_cursor(int count) {
    View& v = cur_view();
    if (v.rows_shown == 0) return;
    const int32_t at = cursor_number();
    int32_t top = v.row_number[0];
    for (int i = 0; i < count; i++)
        if (!step_down(top)) break;
    for (int i = 0; i > count; i--)
        step_up(top);
    // The top did not move, so the rows stand as they are.
    if (top == v.row_number[0]) return;
    build_rows(top);
    v.cursor.row = row_of(v, at);
    redraw_rows();
    place_cursor();
}

void redraw_resized_view() {
    View& v = cur_view();
    // With no rows built there is no line to keep, so both start at 1.
    const bool built = v.rows_shown > 0;
    const int32_t top = built ? top_number() : 1;
    const int32_t at = built ? cursor_number() : 1;
    text_window();
    console::textattr(colour_text);
    console::clrscr();
    build_rows(top);
    v.cursor.row = row_of(v, at);
    v.dirty_status_bar = v.dirty_position = v.dirty_name = v.dirty_insert = v.dirty_modified = 1;
    redraw_rows();
    place_cursor();
}
