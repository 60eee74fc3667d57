// The row table and the drawing of the text window.
#include "screen/rows.h"

#include "analysis/analyse.h"
#include "analysis/filters.h"
#include "console/console.h"
#include "screen/colours.h"
#include "screen/columns.h"
#include "screen/cursor.h"
#include "screen/partner.h"
#include "screen/shown_codes.h"
#include "screen/status.h"
#include "screen/view.h"
#include "store/block.h"
#include "store/lines.h"

#include <algorithm>

void text_window() {
    console::window(1, 2, cur_view().right_edge, cur_view().text_rows + 1);
}
void whole_window() {
    console::window(1, 1, console::cols(), console::rows());
}

int build_rows(int32_t number) {
    if (compress && !line_visible(line_at(number))) {
        int32_t n = number;
        while (!line_visible(line_at(n)) && n < line_count)
            n++;
        if (!line_visible(line_at(n))) {
            n = number;
            while (!line_visible(line_at(n)) && n > 1)
                n--;
        }
        // No line is left to show (the lines were analysed anew): COMPRESS
        // goes off, so every line has its row again.
        if (!line_visible(line_at(n))) {
            compress = 0;
            cur_screen().dirty_compress = 1;
        } else {
            number = n;
        }
    }
    int filled = 0;
    for (const Line* line = line_at(number); filled < cur_view().text_rows && line != nullptr;
         line = next_line(line), number++) {
        if (compress && !line_visible(line)) continue;
        cur_view().row_number[filled] = number;
        filled++;
    }
    cur_view().rows_shown = filled;
    return 0;
}

namespace {

// The gutter is painted down the rows before the text beside it, so the
// terminal changes to its colour once.
void set_gutter(int width) {
    cur_view().gutter = width;
    console::columns_first = width;
}

} // namespace

void fit_gutter() {
    int digits = 1;
    for (int32_t n = line_count; n >= 10; n /= 10)
        digits++;
    cur_view().gutter_width = std::max(digits + 1, 6);
    if (cur_view().show_numbers) set_gutter(cur_view().gutter_width);
}

namespace {

// Clears the console window and draws every row in use.
void draw_all_rows() {
    int keep_row = cur_view().cursor.row;
    console::clrscr();
    for (int i = 0; i < cur_view().rows_shown; i++) {
        cur_view().cursor.row = i + 1;
        draw_row(cur_view().row_number[i]);
    }
    cur_view().cursor.row = keep_row;
}

} // namespace

bool rows_wait() {
    if (cur_view().rows_owed) return true;
    if (!console::key_waiting()) return false;
    cur_view().rows_owed = true;
    cur_view().owed_attr = console::get_attr();
    return true;
}

void draw_waiting_rows() {
    if (!cur_view().rows_owed) return;
    cur_view().rows_owed = false;
    const console::Frame now = console::frame();
    text_window();
    console::textattr(cur_view().owed_attr);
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
void mark_cut(Cut cut, int width) {
    if (cut.right) {
        if (width >= 2 && cur_screen().cell_row[width - 1].ch == console::wide_right)
            cur_screen().cell_row[width - 2].ch = U' ';
        cur_screen().cell_row[width - 1] = console::Cell{marker_right, colour_bar};
    }
    if (cut.left) {
        if (width >= 2 && cur_screen().cell_row[1].ch == console::wide_right)
            cur_screen().cell_row[1].ch = U' ';
        cur_screen().cell_row[0] = console::Cell{marker_left, colour_bar};
    }
}

// The line's number right-aligned before a colon, in the gutter. The gutter
// is as wide as the document's largest number needs; a number is cut there
// all the same, so none stands in the text.
void put_number(int32_t number) {
    char text[32]; // the gutter is at most 11 wide: ten digits and the colon
    char* end = padded_number(text, number, cur_view().gutter_width - 2, false);
    *end++ = ':';
    for (const char* c = text; c < end && c < text + cur_view().gutter_width; c++)
        console::putch(*c);
}

// The cells of the block's bytes in the line take the block colour.
void mark_block_cells(const Line* line, int32_t number, Column left, int width) {
    int32_t from, to;
    if (!block_span(number, line_len(line), from, to)) return;
    const LineText text{line_text(line), line_len(line)};
    const int32_t first = std::max(locate(text, ByteIndex{from}).column.n - left.n, 0);
    const int32_t last = std::min(locate(text, ByteIndex{to}).column.n - left.n, width);
    for (int32_t c = first; c < last; c++)
        cur_screen().cell_row[c].attr = colour_block;
}

} // namespace

int draw_row(int32_t number) {
    // A row the analysis has not reached yet takes it a window further first.
    if (analysis_front() != 0 && number >= analysis_front())
        advance_analysis(number + cur_view().text_rows, 0);
    const Line* line = line_at(number);
    int visible = line_visible(line);
    if (cur_view().rows_owed) {
        // Every row is drawn later: only the cursor goes in place now.
        if (visible) show_cursor();
        return visible ? 0 : -1;
    }
    if (cur_view().show_numbers) {
        console::gotoxy(1, cur_view().cursor.row);
        console::textattr(visible ? colour_number : colour_hidden_number);
        put_number(number);
        console::textattr(colour_text);
    }
    if (!visible) return -1;
    int width = std::min(std::max(cur_view().right_edge - cur_view().gutter, 0), scratch_cells);
    if (width > 0) {
        const LineText text{line_text(line), line_len(line)};
        const int32_t shown_end =
            text.len < long_shown
                ? INT32_MAX
                : place_at(text, Column{cur_view().left_col.n + width}).index.n + 4;
        Cut cut = render_columns(LineText{text.text, text.len, shown_codes(line, shown_end)},
                                 cur_view().left_col, width, cur_screen().cell_row);
        mark_block_cells(line, number, cur_view().left_col, width);
        mark_cut(cut, width);
        highlight_pair(line, cur_view().left_col, width, cur_screen().cell_row);
        console::puttext(1 + cur_view().gutter, cur_view().cursor.row + 1,
                         cur_view().gutter + width, cur_view().cursor.row + 1,
                         cur_screen().cell_row);
    }
    show_cursor();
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
    console::idle_hook = draw_waiting_rows;
    cur_view().left_col = Column{};
    cur_view().cursor.col = 1;
    cur_view().cursor.index = 0;
    cur_view().cursor.row = 1;
    clear_and_build(1);
    draw_everything();
    put_cursor();
}

void toggle_numbers() {
    if (cur_view().show_numbers) {
        cur_view().show_numbers = 0;
        set_gutter(0);
    } else {
        cur_view().show_numbers = 1;
        set_gutter(cur_view().gutter_width);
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
    return cur_view().row_number[cur_view().rows_shown > 0 ? cur_view().rows_shown - 1 : 0];
}
Line* cursor_line() {
    return line_at(cursor_number());
}
int32_t cursor_number() {
    return cur_view().row_number[cur_view().cursor.row > 0 ? cur_view().cursor.row - 1 : 0];
}

void fit_to_console() {
    cur_view().text_rows = std::max(console::rows() - 2, 1);
    cur_view().right_edge = console::cols();
    if (static_cast<int>(cur_view().row_number.size()) < cur_view().text_rows)
        cur_view().row_number.resize(cur_view().text_rows);
}

void resize_view() {
    if (cur_view().rows_shown == 0) {
        fit_to_console();
        return;
    }
    const int32_t top = top_number();
    const int32_t at = cursor_number();
    fit_to_console();
    whole_window();
    clear_and_build(top);
    cur_view().cursor.row = cur_view().rows_shown;
    for (int i = 0; i < cur_view().rows_shown; i++)
        if (cur_view().row_number[i] == at) cur_view().cursor.row = i + 1;
    draw_everything();
    place_cursor();
}
