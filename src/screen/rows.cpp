// The row table and the drawing of the text window.
#include "screen/rows.h"

#include "analysis/analyse.h"
#include "analysis/filters.h"
#include "console/console.h"
#include "screen/colours.h"
#include "screen/columns.h"
#include "screen/cursor.h"
#include "screen/found.h"
#include "screen/partner.h"
#include "screen/shown_codes.h"
#include "screen/status.h"
#include "screen/view.h"
#include "store/block.h"
#include "store/lines.h"

#include <algorithm>

void text_window() {
    const View& v = cur_view();
    console::window(1, v.top + 1, v.right_edge, v.top + v.text_rows);
}
void whole_window() {
    console::window(1, 1, console::cols(), console::rows());
}

int build_rows(int32_t number) {
    View& v = cur_view();
    if (cur_filters().compress && !line_visible(line_at(number))) {
        int32_t n = number;
        while (!line_visible(line_at(n)) && n < cur_store().line_count)
            n++;
        if (!line_visible(line_at(n))) {
            n = number;
            while (!line_visible(line_at(n)) && n > 1)
                n--;
        }
        // No line is left to show (the lines were analysed anew): COMPRESS
        // goes off, so every line has its row again.
        if (!line_visible(line_at(n))) {
            cur_filters().compress = 0;
            cur_screen().dirty_compress = 1;
        } else {
            number = n;
        }
    }
    int filled = 0;
    for (const Line* line = line_at(number); filled < v.text_rows && line != nullptr;
         line = next_line(line), number++) {
        if (cur_filters().compress && !line_visible(line)) continue;
        v.row_number[filled] = number;
        filled++;
    }
    v.rows_shown = filled;
    return 0;
}

namespace {

// The gutter is painted down the rows before the text beside it, so the
// terminal changes to its colour once.
void set_gutter(int width) {
    cur_view().gutter = width;
    console::con.columns_first = width;
}

} // namespace

void fit_gutter() {
    int digits = 1;
    for (int32_t n = cur_store().line_count; n >= 10; n /= 10)
        digits++;
    View& v = cur_view();
    v.gutter_width = std::max(digits + 1, 6);
    if (v.show_numbers) set_gutter(v.gutter_width);
}

namespace {

// Clears the console window and draws every row in use.
void draw_all_rows() {
    console::clrscr();
    for (int row = 1, shown = cur_view().rows_shown; row <= shown; row++)
        draw_row(row);
}

} // namespace

bool rows_wait() {
    View& v = cur_view();
    if (v.rows_owed) return true;
    if (!console::key_waiting()) return false;
    v.rows_owed = true;
    v.owed_attr = console::get_attr();
    return true;
}

void draw_waiting_rows() {
    View& v = cur_view();
    if (!v.rows_owed) return;
    v.rows_owed = false;
    const console::Frame now = console::frame();
    text_window();
    console::textattr(v.owed_attr);
    draw_all_rows();
    console::set_frame(now);
}

void redraw_rows() {
    fit_gutter();
    if (!rows_wait()) draw_all_rows();
    put_cursor();
    update_status();
}

namespace {

// The markers of a line cut by the window's edges, in the first and the last
// text column; half a wide character next to one goes blank.
void mark_cut(Cut cut, int width, console::Cell* cells) {
    if (cut.right) {
        if (width >= 2 && cells[width - 1].ch == console::wide_right) cells[width - 2].ch = U' ';
        cells[width - 1] = console::Cell{marker_right, colour_bar};
    }
    if (cut.left) {
        if (width >= 2 && cells[1].ch == console::wide_right) cells[1].ch = U' ';
        cells[0] = console::Cell{marker_left, colour_bar};
    }
}

// The line's number right-aligned before a colon, in the gutter, `width`
// wide. The gutter is as wide as the document's largest number needs; a
// number is cut there all the same, so none stands in the text.
void put_number(int32_t number, int width) {
    char text[32]; // the gutter is at most 11 wide: ten digits and the colon
    char* end = padded_number(text, number, width - 2, false);
    *end++ = ':';
    for (const char* c = text; c < end && c < text + width; c++)
        console::putch(*c);
}

// The cells of the block's bytes in the line take the block colour.
void mark_block_cells(const Line* line, int32_t number, Column left, int width,
                      console::Cell* cells) {
    int32_t from, to;
    if (!block_span(number, line_len(line), from, to)) return;
    const LineText text{line_text(line), line_len(line), nullptr, number};
    const int32_t first = std::max(locate(text, ByteIndex{from}).column.n - left.n, 0);
    const int32_t last = std::min(locate(text, ByteIndex{to}).column.n - left.n, width);
    for (int32_t c = first; c < last; c++)
        cells[c].attr = colour_block;
}

} // namespace

int draw_row(int row) {
    const View& v = cur_view();
    const int32_t number = v.row_number[row - 1];
    // A row the analysis has not reached yet takes it a window further first.
    if (analysis_front() != 0 && number >= analysis_front())
        advance_analysis(number + v.text_rows, 0);
    const Line* line = line_at(number);
    int visible = line_visible(line);
    // While rows are owed every row is drawn later.
    if (v.rows_owed) return visible ? 0 : -1;
    if (v.show_numbers) {
        console::gotoxy(1, row);
        console::textattr(visible ? colour_number : colour_hidden_number);
        put_number(number, v.gutter_width);
        console::textattr(colour_text);
    }
    if (!visible) return -1;
    int width = std::min(std::max(v.right_edge - v.gutter, 0), scratch_cells);
    if (width > 0) {
        console::Cell* cells = cur_screen().cell_row;
        const LineText text{line_text(line), line_len(line), nullptr, number};
        const bool long_text = text.len >= long_shown;
        const int32_t shown_end =
            long_text ? place_at(text, Column{v.left_col.n + width}).index.n + 4 : INT32_MAX;
        const int32_t shown_from = long_text ? place_at(text, v.left_col).index.n : 0;
        const unsigned char* codes = shown_codes(line, shown_end, shown_from);
        Cut cut =
            render_columns(LineText{text.text, text.len, codes, number}, v.left_col, width, cells);
        mark_block_cells(line, number, v.left_col, width, cells);
        mark_found_cells(v.found, line, number, v.left_col, width, cells);
        mark_cut(cut, width, cells);
        highlight_pair(line, v.left_col, width, cells);
        const int y = v.top + row;
        console::puttext(1 + v.gutter, y, v.gutter + width, y, cells);
    }
    return 0;
}

void refresh_view() {
    build_rows(top_number());
    redraw_rows();
    place_cursor();
    update_mode_bar();
}

namespace {

// Clears the current console window in the screen colours, makes the text
// window current in the text colour and builds the rows from the line.
void clear_and_build(int32_t number) {
    console::textcolor(screen_fg);
    console::textbackground(screen_bg);
    console::clrscr();
    text_window();
    console::textattr(colour_text);
    build_rows(number);
}

// Draws the window and both bars whole.
void draw_everything() {
    redraw_rows();
    mark_all_dirty();
    update_status();
    update_mode_bar();
}

} // namespace

void setup_screen() {
    console::con.idle_hook = draw_waiting_rows;
    View& v = cur_view();
    v.left_col = Column{};
    v.cursor.col = 1;
    v.cursor.index = 0;
    v.cursor.row = 1;
    clear_and_build(1);
    draw_everything();
    put_cursor();
}

void toggle_numbers() {
    View& v = cur_view();
    if (v.show_numbers) {
        v.show_numbers = 0;
        set_gutter(0);
    } else {
        v.show_numbers = 1;
        set_gutter(v.gutter_width);
    }
    console::clrscr();
    redraw_rows();
}

Line* top_line() {
    return line_at(cur_view().row_number[0]);
}
int32_t top_number() {
    return cur_view().row_number[0];
}
int32_t bottom_number() {
    const View& v = cur_view();
    return v.row_number[v.rows_shown > 0 ? v.rows_shown - 1 : 0];
}
Line* cursor_line() {
    return line_at(cursor_number());
}
int32_t cursor_number() {
    const View& v = cur_view();
    return v.row_number[v.cursor.row > 0 ? v.cursor.row - 1 : 0];
}

void fit_to_console() {
    View& v = cur_view();
    v.text_rows = std::max(console::rows() - 2, 1);
    v.right_edge = console::cols();
    if (static_cast<int>(v.row_number.size()) < v.text_rows) v.row_number.resize(v.text_rows);
}

void resize_view() {
    View& v = cur_view();
    if (v.rows_shown == 0) {
        fit_to_console();
        return;
    }
    const int32_t top = top_number();
    const int32_t at = cursor_number();
    fit_to_console();
    whole_window();
    clear_and_build(top);
    v.cursor.row = v.rows_shown;
    for (int i = 0; i < v.rows_shown; i++)
        if (v.row_number[i] == at) v.cursor.row = i + 1;
    draw_everything();
    place_cursor();
}
