// The cursor in the text window, its motion, and scrolling.
#include "screen/cursor.h"

#include "analysis/filters.h"
#include "console/console.h"
#include "screen/rows.h"
#include "screen/status.h"
#include "shell/message.h"
#include "store/lines.h"

#include <algorithm>
#include <cstdlib>
#include <string>

int cur_row = 1;
int cur_col = 1;
int col_index = 0;

void put_cursor() {
    console::gotoxy(cur_col + gutter, cur_row);
}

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

void step_up(Line*& line, int32_t& number) {
    if (number == 1) return;
    while (line->prev != nullptr && line->prev != line_head) {
        line = line->prev;
        number--;
        if (line_visible(line) || number == 1) break;
    }
}

int step_down(Line*& line, int32_t& number) {
    Line* l = line;
    int32_t n = number;
    while (l->next != nullptr) {
        l = l->next;
        n++;
        if (line_visible(l) || n >= line_count) break;
    }
    if (!line_visible(l)) return 0;
    line = l;
    number = n;
    return 1;
}

namespace {

// The window moves one visible line towards line 1 (rebuilt and redrawn).
void scroll_up_one() {
    Line* l = row_line[0];
    int32_t n = row_number[0];
    step_up(l, n);
    build_rows(l, n);
    console::clrscr();
    redraw_rows();
}

// The window moves one visible line towards the end: the rows move up on
// the screen and only the new bottom row is drawn.
void scroll_down_one() {
    Line* l = row_line[rows_shown - 1];
    int32_t n = row_number[rows_shown - 1];
    if (!step_down(l, n)) return;
    console::movetext(1, 3, right_edge, rows_shown + 1, 1, 2);
    for (int i = 0; i + 1 < rows_shown; i++) {
        row_line[i] = row_line[i + 1];
        row_number[i] = row_number[i + 1];
    }
    console::gotoxy(1, cur_row);
    console::clreol();
    row_line[rows_shown - 1] = l;
    row_number[rows_shown - 1] = n;
    draw_row(l, n);
    update_status();
}

// The highest text column the cursor keys reach: the cursor never moves
// into the last screen column.
int column_limit() {
    return right_edge - gutter;
}

} // namespace

void move_cursor(int dx, int dy) {
    if (dy != 0 && cur_row + dy < 1) {
        if (cursor_number() + dy >= 1) scroll_up_one();
    } else if (dy != 0 && cur_row + dy > rows_shown) {
        if (cursor_number() + dy <= line_count) scroll_down_one();
    } else if (dy != 0) {
        int32_t target = cursor_number() + dy;
        if (target >= 1 && target <= line_count) {
            cur_row += dy;
            put_cursor();
        }
    }
    if (dx != 0 && cur_col + dx >= 1 && cur_col + dx < column_limit()) {
        cur_col += dx;
        put_cursor();
    }
    col_index = cur_col - 1;
    dirty_position = 1;
    update_status();
}

void scroll_rows(int32_t count) {
    console::clrscr();
    if (count < 0) {
        Line* before = row_line[0];
        for (int32_t i = 0; i < -count; i++)
            step_up(row_line[0], row_number[0]);
        build_rows(row_line[0], row_number[0]);
        redraw_rows();
        if (row_line[0] == before) cur_row = 1;
    } else {
        for (int32_t i = 0; i < count; i++)
            step_down(row_line[0], row_number[0]);
        build_rows(row_line[0], row_number[0]);
        redraw_rows();
    }
    if (cur_row > rows_shown) cur_row = rows_shown;
    put_cursor();
    dirty_position = 1;
    update_status();
}

void cursor_to_bol() {
    cur_col = 1;
    col_index = 0;
    put_cursor();
    dirty_position = 1;
    update_status();
}

void cursor_to_eol() {
    cur_col = cursor_line()->len + 1;
    col_index = cursor_line()->len;
    put_cursor();
    dirty_position = 1;
    update_status();
}

void goto_top() {
    cur_row = 1;
    cur_col = 1;
    col_index = 0;
    row_line[0] = line_head->next;
    row_number[0] = 1;
    refresh_view();
}

void goto_bottom() {
    row_line[0] = line_tail;
    row_number[0] = line_count;
    for (int i = 0; i < text_rows - 1; i++)
        step_up(row_line[0], row_number[0]);
    refresh_view();
    cur_row = rows_shown;
    place_cursor();
}

void cursor_to_top_row() {
    cur_row = 1;
    place_cursor();
}

void cursor_to_bottom_row() {
    cur_row = rows_shown;
    place_cursor();
}

int goto_line() {
    std::string reply;
    prompt_line(" Goto line # ", reply);
    long n = std::strtol(reply.c_str(), nullptr, 10);
    if (n < 1 || n > line_count) return 0;
    show_line_at_top(static_cast<int32_t>(n));
    return 0;
}

void show_line_at_top(int32_t n) {
    build_rows(nth_line(n), n);
    cur_row = 1;
    refresh_view();
}

void goto_place(int32_t line, int32_t column) {
    if (line > 0) show_line_at_top(std::min(line, line_count));
    if (column > 0) set_col(std::min(column, cursor_line()->len + 1));
}

bool text_place_at(int x, int y, int& row, int& col) {
    row = y - 1;
    col = x - gutter;
    return row >= 1 && row <= rows_shown && col >= 1 && x <= right_edge;
}

void cursor_reset() {
    cur_row = 1;
    cur_col = 1;
    col_index = 0;
}
