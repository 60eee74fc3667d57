// The cursor in the text window, its motion, and scrolling.
#include "screen/cursor.h"

#include "analysis/filters.h"
#include "console/console.h"
#include "screen/columns.h"
#include "screen/rows.h"
#include "screen/status.h"
#include "screen/view.h"
#include "store/chars.h"
#include "store/lines.h"

#include <algorithm>

namespace {

// Right goes on past the end of the line up to here.
constexpr int max_col = 1 << 28;

LineText cursor_text() {
    const Line* line = cursor_line();
    return {line_text(line), line_len(line)};
}

bool has_cursor_line() {
    return cur_view().rows_shown > 0 && cursor_line() != nullptr;
}

// Puts the cursor on the character boundary p of its line.
void take_place(Place p) {
    cur_view().cursor.index = p.index.n;
    cur_view().cursor.col = p.column.n + 1;
}

// The cursor on its line at the goal column, or the character that covers it.
void take_goal() {
    if (has_cursor_line()) take_place(place_at(cursor_text(), Column{cur_view().cursor.goal - 1}));
}

} // namespace

void show_cursor() {
    console::gotoxy(cur_view().cursor.col - cur_view().left_col.n + cur_view().gutter,
                    cur_view().cursor.row);
}

void put_cursor() {
    // The whole character under the cursor shows, a wide one in both cells.
    int cells = has_cursor_line() ? cells_at(cursor_text(), ByteIndex{cur_view().cursor.index},
                                             Column{cur_view().cursor.col - 1})
                                  : 1;
    Column left = scroll_for(cur_view().left_col, Column{cur_view().cursor.col - 1}, cells,
                             cur_view().right_edge - cur_view().gutter);
    if (left != cur_view().left_col) {
        // The window moves sideways: every row is drawn again, and the
        // cursor is put in place at the end of that.
        cur_view().left_col = left;
        redraw_rows();
        return;
    }
    show_cursor();
}

void place_cursor() {
    if (cur_view().cursor.row > cur_view().rows_shown)
        cur_view().cursor.row = cur_view().rows_shown;
    take_goal();
    put_cursor();
    cur_view().dirty_position = 1;
    update_status();
}

void set_col(int col) {
    if (has_cursor_line()) {
        take_place(locate(cursor_text(), ByteIndex{std::max(col - 1, 0)}));
    } else {
        cur_view().cursor.index = col - 1;
        cur_view().cursor.col = col;
    }
    cur_view().cursor.goal = cur_view().cursor.col;
    // The goal is the place just taken, so it need not be looked for again
    // unless the row is out of the window.
    if (cur_view().cursor.row > cur_view().rows_shown) {
        place_cursor();
        return;
    }
    put_cursor();
    cur_view().dirty_position = 1;
    update_status();
}

void set_display_col(int col) {
    cur_view().cursor.goal = std::max(col, 1);
    place_cursor();
    cur_view().cursor.goal = cur_view().cursor.col;
}

void set_row(int row) {
    cur_view().cursor.row = row;
    place_cursor();
}

void step_up(int32_t& number) {
    while (number > 1) {
        number--;
        if (line_visible(line_at(number))) break;
    }
}

int step_down(int32_t& number) {
    int32_t n = number;
    while (n < line_count) {
        n++;
        if (line_visible(line_at(n))) break;
    }
    if (!line_visible(line_at(n))) return 0;
    number = n;
    return 1;
}

namespace {

// The window moves one visible line towards line 1 (rebuilt and redrawn).
void scroll_up_one() {
    int32_t n = cur_view().row_number[0];
    step_up(n);
    build_rows(n);
    redraw_rows();
}

// The window moves one visible line towards the end: the rows move up on
// the screen and only the new bottom row is drawn.
void scroll_down_one() {
    int32_t n = cur_view().row_number[cur_view().rows_shown - 1];
    if (!step_down(n)) return;
    const bool later = rows_wait();
    if (!later) console::movetext(1, 3, cur_view().right_edge, cur_view().rows_shown + 1, 1, 2);
    for (int i = 0; i + 1 < cur_view().rows_shown; i++)
        cur_view().row_number[i] = cur_view().row_number[i + 1];
    console::gotoxy(1, cur_view().cursor.row);
    if (!later) console::clreol();
    cur_view().row_number[cur_view().rows_shown - 1] = n;
    draw_row(n);
    update_status();
}

// One character right; past the end of the line one column of blank.
void step_right() {
    LineText line = cursor_text();
    if (cur_view().cursor.index < line.len) {
        ByteIndex next{next_char(line.text, line.len, cur_view().cursor.index)};
        int cells =
            cells_at(line, ByteIndex{cur_view().cursor.index}, Column{cur_view().cursor.col - 1});
        take_place({next, Column{cur_view().cursor.col - 1 + cells}});
    } else if (cur_view().cursor.col < max_col) {
        take_place({ByteIndex{cur_view().cursor.index + 1}, Column{cur_view().cursor.col}});
    }
}

// One character left: the start of the character before the cursor.
void step_left() {
    LineText line = cursor_text();
    if (cur_view().cursor.index > line.len) {
        take_place({ByteIndex{cur_view().cursor.index - 1}, Column{cur_view().cursor.col - 2}});
    } else if (cur_view().cursor.index > 0) {
        ByteIndex before{prev_char(line.text, line.len, cur_view().cursor.index)};
        CharSpan c = char_at(line.text, line.len, before.n);
        // A tab's width depends on where it stands, so only it needs the
        // walk from the start of the line.
        if (c.kind == CharKind::tab)
            take_place(locate(line, before));
        else
            take_place(
                {before, Column{cur_view().cursor.col - 1 - cells_at(line, before, Column{0})}});
    }
}

} // namespace

void move_cursor(int dx, int dy) {
    if (dy != 0 && cur_view().cursor.row + dy < 1) {
        if (cursor_number() + dy >= 1) scroll_up_one();
    } else if (dy != 0 && cur_view().cursor.row + dy > cur_view().rows_shown) {
        if (cursor_number() + dy <= line_count) scroll_down_one();
    } else if (dy != 0) {
        int32_t target = cursor_number() + dy;
        if (target >= 1 && target <= line_count) cur_view().cursor.row += dy;
    }
    if (dy != 0) take_goal();
    if (dx > 0) step_right();
    if (dx < 0) step_left();
    if (dx != 0) cur_view().cursor.goal = cur_view().cursor.col;
    put_cursor();
    cur_view().dirty_position = 1;
    update_status();
}

void scroll_rows(int32_t count) {
    if (count < 0) {
        const int32_t before = cur_view().row_number[0];
        for (int32_t i = 0; i < -count; i++)
            step_up(cur_view().row_number[0]);
        build_rows(cur_view().row_number[0]);
        redraw_rows();
        if (cur_view().row_number[0] == before) cur_view().cursor.row = 1;
    } else {
        for (int32_t i = 0; i < count; i++)
            step_down(cur_view().row_number[0]);
        build_rows(cur_view().row_number[0]);
        redraw_rows();
    }
    place_cursor();
}

void cursor_to_bol() {
    set_col(1);
}

void cursor_to_eol() {
    set_col(cursor_text().len + 1);
}

void goto_top() {
    cur_view().cursor.row = 1;
    cur_view().cursor.col = 1;
    cur_view().cursor.index = 0;
    cur_view().cursor.goal = 1;
    cur_view().row_number[0] = 1;
    refresh_view();
}

void goto_bottom() {
    cur_view().row_number[0] = line_count;
    for (int i = 0; i < cur_view().text_rows - 1; i++)
        step_up(cur_view().row_number[0]);
    refresh_view();
    cur_view().cursor.row = cur_view().rows_shown;
    place_cursor();
}

void cursor_to_top_row() {
    cur_view().cursor.row = 1;
    place_cursor();
}

void cursor_to_bottom_row() {
    cur_view().cursor.row = cur_view().rows_shown;
    place_cursor();
}

void show_line_at_top(int32_t n) {
    build_rows(n);
    cur_view().cursor.row = 1;
    refresh_view();
}

void show_line_start_at_top(int32_t n) {
    // The line is shown from its start, with the cursor in column 1.
    cur_view().cursor.col = 1;
    cur_view().cursor.index = 0;
    cur_view().cursor.goal = 1;
    cur_view().left_col = Column{0};
    show_line_at_top(n);
}

bool text_place_at(int x, int y, int& row, int& col) {
    row = y - 1;
    col = x - cur_view().gutter;
    bool inside =
        row >= 1 && row <= cur_view().rows_shown && col >= 1 && x <= cur_view().right_edge;
    col += cur_view().left_col.n; // the window may have moved sideways
    return inside;
}
