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
    return {line_text(line), line_len(line), nullptr, cursor_number()};
}

bool has_cursor_line() {
    return cur_view().rows_shown > 0 && cursor_line() != nullptr;
}

// Puts the cursor on the character boundary p of its line.
void take_place(Place p) {
    Cursor& c = cur_view().cursor;
    c.index = p.index.n;
    c.col = p.column.n + 1;
}

// The cursor on its line at the goal column, or the character that covers it.
void take_goal() {
    if (has_cursor_line()) take_place(place_at(cursor_text(), Column{cur_view().cursor.goal - 1}));
}

} // namespace

void show_cursor() {
    const View& v = cur_view();
    console::gotoxy(v.cursor.col - v.left_col.n + v.gutter, v.cursor.row);
}

void put_cursor() {
    View& v = cur_view();
    // The whole character under the cursor shows, a wide one in both cells.
    int cells = has_cursor_line()
                    ? cells_at(cursor_text(), ByteIndex{v.cursor.index}, Column{v.cursor.col - 1})
                    : 1;
    Column left = scroll_for(v.left_col, Column{v.cursor.col - 1}, cells, v.right_edge - v.gutter);
    if (left != v.left_col) {
        // The window moves sideways: every row is drawn again, and the
        // cursor is put in place at the end of that.
        v.left_col = left;
        redraw_rows();
        return;
    }
    show_cursor();
}

void place_cursor() {
    View& v = cur_view();
    if (v.cursor.row > v.rows_shown) v.cursor.row = v.rows_shown;
    take_goal();
    put_cursor();
    v.dirty_position = 1;
    update_status();
}

void set_col(int col) {
    View& v = cur_view();
    if (has_cursor_line()) {
        take_place(locate(cursor_text(), ByteIndex{std::max(col - 1, 0)}));
    } else {
        v.cursor.index = col - 1;
        v.cursor.col = col;
    }
    v.cursor.goal = v.cursor.col;
    // The goal is the place just taken, so it need not be looked for again
    // unless the row is out of the window.
    if (v.cursor.row > v.rows_shown) {
        place_cursor();
        return;
    }
    put_cursor();
    v.dirty_position = 1;
    update_status();
}

void set_display_col(int col) {
    Cursor& c = cur_view().cursor;
    c.goal = std::max(col, 1);
    place_cursor();
    c.goal = c.col;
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
    while (n < cur_store().line_count) {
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
    int32_t n = top_number();
    step_up(n);
    build_rows(n);
    redraw_rows();
}

// The window moves one visible line towards the end: the rows move up on
// the screen and only the new bottom row is drawn.
void scroll_down_one() {
    View& v = cur_view();
    const int bottom = v.rows_shown;
    int32_t n = v.row_number[bottom - 1];
    if (!step_down(n)) return;
    const bool later = rows_wait();
    if (!later) console::movetext(1, v.top + 2, v.right_edge, v.top + bottom, 1, v.top + 1);
    for (int i = 0; i + 1 < bottom; i++)
        v.row_number[i] = v.row_number[i + 1];
    v.row_number[bottom - 1] = n;
    console::gotoxy(1, bottom);
    if (!later) console::clreol();
    draw_row(bottom);
    update_status();
}

// One character right; past the end of the line one column of blank.
void step_right() {
    const Cursor& c = cur_view().cursor;
    LineText line = cursor_text();
    if (c.index < line.len) {
        ByteIndex next{next_char(line.text, line.len, c.index)};
        int cells = cells_at(line, ByteIndex{c.index}, Column{c.col - 1});
        take_place({next, Column{c.col - 1 + cells}});
    } else if (c.col < max_col) {
        take_place({ByteIndex{c.index + 1}, Column{c.col}});
    }
}

// One character left: the start of the character before the cursor.
void step_left() {
    const Cursor& at = cur_view().cursor;
    LineText line = cursor_text();
    if (at.index > line.len) {
        take_place({ByteIndex{at.index - 1}, Column{at.col - 2}});
    } else if (at.index > 0) {
        ByteIndex before{prev_char(line.text, line.len, at.index)};
        CharSpan c = char_at(line.text, line.len, before.n);
        // A tab's width depends on where it stands, so only it needs the
        // walk from the start of the line.
        if (c.kind == CharKind::tab)
            take_place(locate(line, before));
        else
            take_place({before, Column{at.col - 1 - cells_at(line, before, Column{0})}});
    }
}

} // namespace

void move_cursor(int dx, int dy) {
    DocStore& d = cur_store();
    View& v = cur_view();
    if (dy != 0 && v.cursor.row + dy < 1) {
        if (cursor_number() + dy >= 1) scroll_up_one();
    } else if (dy != 0 && v.cursor.row + dy > v.rows_shown) {
        if (cursor_number() + dy <= d.line_count) scroll_down_one();
    } else if (dy != 0) {
        int32_t target = cursor_number() + dy;
        if (target >= 1 && target <= d.line_count) v.cursor.row += dy;
    }
    if (dy != 0) take_goal();
    if (dx > 0) step_right();
    if (dx < 0) step_left();
    if (dx != 0) v.cursor.goal = v.cursor.col;
    put_cursor();
    v.dirty_position = 1;
    update_status();
}

void scroll_rows(int32_t count) {
    View& v = cur_view();
    int32_t& first = v.row_number[0];
    if (count < 0) {
        const int32_t before = first;
        for (int32_t i = 0; i < -count; i++)
            step_up(first);
        build_rows(first);
        redraw_rows();
        if (first == before) v.cursor.row = 1;
    } else {
        for (int32_t i = 0; i < count; i++)
            step_down(first);
        build_rows(first);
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
    View& v = cur_view();
    v.cursor = Cursor{};
    v.row_number[0] = 1;
    refresh_view();
}

void goto_bottom() {
    View& v = cur_view();
    v.row_number[0] = cur_store().line_count;
    for (int i = 0; i < v.text_rows - 1; i++)
        step_up(v.row_number[0]);
    refresh_view();
    v.cursor.row = v.rows_shown;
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
    View& v = cur_view();
    // The line is shown from its start, with the cursor in column 1.
    v.cursor.col = 1;
    v.cursor.index = 0;
    v.cursor.goal = 1;
    v.left_col = Column{0};
    show_line_at_top(n);
}

bool text_place_at(int x, int y, int& row, int& col) {
    const View& v = cur_view();
    row = y - v.top;
    col = x - v.gutter;
    bool inside = row >= 1 && row <= v.rows_shown && col >= 1 && x <= v.right_edge;
    col += v.left_col.n; // the window may have moved sideways
    return inside;
}
