// The status line (row 1) and the mode line (the row below the text window).
// Each field is redrawn only when its refresh flag is set.
#include "screen/status.h"

#include "analysis/filters.h"
#include "analysis/lexer.h"
#include "analysis/syntax.h"
#include "console/console.h"
#include "screen/colours.h"
#include "screen/columns.h"
#include "screen/cursor.h"
#include "screen/rows.h"
#include "screen/view.h"
#include "store/chars.h"
#include "store/lines.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

namespace {

// Where the status line shows the file name, and the first key of a two-key
// command while its second key is awaited.
constexpr int name_col = 45;
constexpr int pending_col = 27;
constexpr int pending_width = 2;

// Draws text as a bar field from screen column `col` of row `row`, exactly
// `width` columns (padded with blanks, cut when longer), in the bar colour
// or in `bar` when that is another.
void draw_field(int col, int row, std::string_view text, int width,
                unsigned char bar = colour_bar) {
    Screen& s = cur_screen();
    width = std::min(width, scratch_cells);
    for (int i = 0; i < width; i++) {
        s.text_scratch[i] = i < static_cast<int>(text.size()) ? text[i] : ' ';
        s.attr_scratch[i] = ATTR_BAR;
    }
    render_cells(s.cell_row, s.text_scratch, s.attr_scratch, width);
    if (bar != colour_bar)
        for (int i = 0; i < width; i++)
            s.cell_row[i].attr = bar;
    console::puttext(col, row, col + width - 1, row, s.cell_row);
}

// Runs a drawing step with depth colouring forced on, so the bars keep
// their colour when colouring is off.
template <typename F> void with_colour(F draw) {
    Screen& s = cur_screen();
    int saved_colour = s.colour_on;
    s.colour_on = 1;
    draw();
    s.colour_on = saved_colour;
}

// Draws `width` cells of text from screen column `col` of `row` as a bar
// field: its characters as the text window shows them, from display column
// `from` of the text (a first cell of `lead` before them when that is not 0),
// blanks after its end.
void draw_text(int col, int row, const std::string& text, int width, Column from = Column{0},
               char32_t lead = 0, unsigned char bar = colour_bar) {
    width = std::min(width, scratch_cells);
    if (width <= 0) return;
    console::Cell* cells = cur_screen().cell_row;
    const int skip = lead != 0 ? 1 : 0;
    if (lead != 0) cells[0] = console::Cell{lead, bar};
    render_columns(LineText{text.data(), static_cast<int32_t>(text.size())}, from, width - skip,
                   cells + skip);
    for (int i = 0; i < width; i++)
        cells[i].attr = bar;
    console::puttext(col, row, col + width - 1, row, cells);
}

// The file name from its column to the status line's end. A name too wide
// for it shows its last part behind an ellipsis, from the first character
// that fits whole, on status line `row` in colour `bar`.
void draw_name(int row, unsigned char bar) {
    DocStore& d = cur_store();
    const int width = std::min(console::cols(), scratch_cells) - name_col + 1;
    if (width <= 0) return;
    const LineText name{d.file_name.data(), static_cast<int32_t>(d.file_name.size())};
    const int32_t name_width = line_width(name).n;
    if (name_width <= width) {
        draw_text(name_col, row, d.file_name, width, Column{0}, 0, bar);
        return;
    }
    const Column cut{name_width - (width - 1)};
    Place from = place_at(name, cut);
    if (from.column < cut)
        from = locate(name, ByteIndex{next_char(name.text, name.len, from.index.n)});
    draw_text(name_col, row, d.file_name, width, from.column,
              console::con.text_utf8 ? U'\u2026' : U'<', bar);
}

} // namespace

int mode_row() {
    return console::rows();
}

char* padded_number(char* at, int32_t n, int width, bool to_left) {
    char digits[16];
    char* end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    const int pad = std::max(width - static_cast<int>(end - digits), 0);
    if (!to_left) at = std::fill_n(at, pad, ' ');
    at = std::copy(digits, end, at);
    if (to_left) at = std::fill_n(at, pad, ' ');
    return at;
}

void mark_all_dirty() {
    View& v = cur_view();
    Screen& s = cur_screen();
    v.dirty_status_bar = v.dirty_position = v.dirty_name = v.dirty_insert = v.dirty_modified = 1;
    s.dirty_mode_bar = s.dirty_com = s.dirty_mat = s.dirty_compress = s.dirty_edit_mode = 1;
    s.dirty_syntax = 1;
}

void update_status() {
    View& v = cur_view();
    const Screen& s = cur_screen();
    const int row = v.top;
    // A view without the keys has its status line in a dimmer colour.
    const unsigned char bar = v.dim_bar ? colour_bar_other : colour_bar;
    with_colour([&] {
        if (v.dirty_status_bar) {
            draw_field(1, row, "", console::cols(), bar);
            draw_field(pending_col, row, v.dim_bar ? "" : s.pending_keys, pending_width, bar);
            v.dirty_status_bar = 0;
        }
        if (v.dirty_position) {
            char buf[32];
            int32_t number = v.rows_shown > 0 ? cursor_number() : 0;
            char* end = padded_number(buf, number, 4, false);
            *end++ = ':';
            end = padded_number(end, v.cursor.col, 3, true);
            // Blank up to the insert field, so a long line number and column show whole.
            draw_field(1, row, std::string_view(buf, static_cast<size_t>(end - buf)), 18, bar);
            v.dirty_position = 0;
        }
        if (v.dirty_name) {
            draw_name(row, bar);
            v.dirty_name = 0;
        }
        if (v.dirty_insert) {
            draw_field(20, row, s.insert_mode ? "Insert" : "Over", 6, bar);
            v.dirty_insert = 0;
        }
        if (v.dirty_modified) {
            console::Cell mark{static_cast<unsigned char>(cur_store().saved ? ' ' : '*'), bar};
            console::puttext(43, row, 43, row, &mark);
            v.dirty_modified = 0;
        }
    });
}

void update_mode_bar() {
    Screen& s = cur_screen();
    with_colour([&] {
        int row = mode_row();
        // A notice stands in for the fields, whose flags wait for it to go.
        if (!s.notice.empty()) {
            if (s.dirty_mode_bar) draw_text(1, row, s.notice, console::cols());
            s.dirty_mode_bar = 0;
            return;
        }
        if (s.dirty_mode_bar) {
            draw_field(1, row, "", console::cols());
            draw_field(50, row, "Hidden:", 7);
            s.dirty_mode_bar = 0;
            s.dirty_syntax = 1;
        }
        if (s.dirty_syntax) {
            draw_field(2, row,
                       s.mode_note.empty()
                           ? std::string("Syntax: ") + syntax_title(cur_analysis().syntax) +
                                 (s.balanced ? " Balanced" : "")
                           : s.mode_note,
                       28);
            s.dirty_syntax = 0;
        }
        if (s.dirty_com) {
            draw_field(58, row, cur_filters().hide_comments ? "COM" : "", 3);
            s.dirty_com = 0;
        }
        if (s.dirty_mat) {
            draw_field(62, row, cur_filters().hide_matched ? "MAT" : "", 3);
            s.dirty_mat = 0;
        }
        if (s.dirty_compress) {
            draw_field(66, row, cur_filters().compress ? "COMPRESS" : "", 8);
            s.dirty_compress = 0;
        }
        if (s.dirty_edit_mode)
            draw_field(30, row, cur_filters().full_edit() ? "Editing: FULL " : "Editing: Line ",
                       14);
    });
}

void show_mode_notice(const std::string& text) {
    Screen& s = cur_screen();
    s.notice = text;
    s.dirty_mode_bar = 1;
    update_mode_bar();
}

void clear_mode_notice() {
    Screen& s = cur_screen();
    if (s.notice.empty()) return;
    s.notice.clear();
    s.dirty_mode_bar = s.dirty_com = s.dirty_mat = s.dirty_compress = 1;
    update_mode_bar();
}

void show_pending_keys(const char* keys) {
    cur_screen().pending_keys = keys;
    with_colour([keys] { draw_field(pending_col, cur_view().top, keys, pending_width); });
}
