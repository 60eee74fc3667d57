// The editing commands: the document's operations joined with the cursor,
// the window and the notices.
#include "shell/edit.h"

#include "analysis/filters.h"
#include "console/console.h"
#include "screen/cursor.h"
#include "screen/rows.h"
#include "screen/status.h"
#include "screen/view.h"
#include "shell/message.h"
#include "shell/nesting.h"
#include "store/chars.h"
#include "store/document.h"
#include "store/lines.h"
#include "store/words.h"

#include <algorithm>
#include <string>

namespace {

DocPos cursor_at_index(int32_t index) {
    return DocPos{cursor_number(), index};
}

// Clears the cursor row from the edit's column to the window's right edge,
// so a shortened line leaves nothing behind. The screen cursor is put there
// first: beyond the right edge it cannot follow the column and may still
// stand on another row.
void clear_from_edit() {
    console::gotoxy(std::min(cur_view().cursor.col - cur_view().left_col.n + cur_view().gutter,
                             cur_view().right_edge),
                    cur_view().cursor.row);
    console::clreol();
}

// After a deletion the character at the cursor may have joined the one
// before it (a mark that had nothing to stand on): the cursor goes to the
// start of that character.
void keep_on_boundary() {
    const Line* line = cursor_line();
    if (cur_view().cursor.index > 0 && cur_view().cursor.index < line_len(line) &&
        static_cast<unsigned char>(line_text(line)[cur_view().cursor.index]) >= 0x80)
        set_col(cur_view().cursor.index + 1);
}

// The bytes of the character at the cursor (1 past the end of the line).
int32_t char_bytes() {
    const Line* line = cursor_line();
    const int32_t len = line_len(line);
    return cur_view().cursor.index < len
               ? next_char(line_text(line), len, cur_view().cursor.index) - cur_view().cursor.index
               : 1;
}

// Backspace at column 1: the cursor line is appended to the line above.
int join_with_previous() {
    if (cursor_number() < 2 || !cur_filters().full_edit()) return -1;
    const int32_t number = cursor_number();
    const int32_t above_len = line_len(line_at(number - 1));
    bool top_row = cur_view().cursor.row == 1;
    int joined = done(doc_join(number - 1));
    if (joined == 0 && top_row) {
        // The removed line was the window's first: the joined line starts it.
        build_rows(number - 1);
        cur_view().cursor.row = 1;
    } else if (joined == 0) {
        // The rows are built again before the cursor moves, which may redraw
        // them: the removed line must be out of the table by then.
        build_rows(top_number());
        cur_view().cursor.row--;
    } else {
        move_cursor(0, -1);
    }
    set_col(above_len + 1);
    refresh_view();
    return joined;
}

// Del at or beyond the end: the next line is appended directly after the
// last character, whatever the cursor column.
int join_with_next() {
    if (!cur_filters().full_edit() || cursor_number() >= cur_store().line_count) return -1;
    if (done(doc_join(cursor_number())) != 0) return -1;
    refresh_view();
    return 0;
}

} // namespace

int done(int result) {
    if (result == DOC_NO_MEMORY) report_no_memory();
    if (result == DOC_TOO_LONG) report_too_long();
    return result == DOC_DONE ? 0 : -1;
}

// The window after a change of the text: it keeps its top line when the
// change left that line alone, and moves to show `where` when it lies
// outside; the cursor goes to `where`.
void follow_change(const DocPos& where) {
    DocStore& d = cur_store();
    if (cur_view().rows_shown > 0 && (d.change.number == 0 || top_number() <= d.change.number))
        build_rows(cur_view().row_number[0]);
    else
        build_rows(where.number);
    if (where.number < top_number() || where.number > bottom_number()) build_rows(where.number);
    int row = 1;
    while (row < cur_view().rows_shown && cur_view().row_number[row - 1] < where.number)
        row++;
    cur_view().cursor.row = row;
    redraw_rows();
    set_col(where.index + 1);
}

int type_char(int c) {
    const char ch = static_cast<char>(c);
    return type_text(&ch, 1);
}

int type_text(const char* bytes, int32_t n) {
    const int32_t len = line_len(cursor_line());
    const auto count = static_cast<std::size_t>(n);
    int result;
    if (len <= cur_view().cursor.index) {
        // At or beyond the end, in either mode: the gap becomes blanks.
        std::string run(static_cast<std::size_t>(cur_view().cursor.index - len), ' ');
        run.append(bytes, count);
        result = doc_insert(cursor_at_index(len), run.data(), run.size());
    } else if (cur_screen().insert_mode) {
        result =
            doc_insert(cursor_at_index(cur_view().cursor.index), bytes, count, Codes::neighbour);
    } else {
        // Overwrite replaces the whole character under the cursor.
        result = doc_edit(cursor_at_index(cur_view().cursor.index),
                          static_cast<std::size_t>(char_bytes()), bytes, count, Codes::kept);
    }
    if (done(result) != 0) return -1;
    redraw_edit_line();
    // A mark typed joins the character before it: the cursor goes past both.
    if (char_at(line_text(cursor_line()), cur_view().cursor.index + n, cur_view().cursor.index)
            .bytes != n)
        set_col(cur_view().cursor.index + n + 1);
    else
        move_cursor(1, 0);
    return 0;
}

int delete_char(int mode) {
    const int32_t len = line_len(cursor_line());
    if (mode == 0 && cur_view().cursor.index == 0) return join_with_previous();
    if (mode == 1 && len <= cur_view().cursor.index) return join_with_next();
    if (mode == 0 && len < cur_view().cursor.index) {
        move_cursor(-1, 0);
        return -1;
    }
    // A backspace first steps left, so the character before the cursor comes under it.
    if (mode == 0) move_cursor(-1, 0);
    const int32_t n =
        next_char(line_text(cursor_line()), len, cur_view().cursor.index) - cur_view().cursor.index;
    if (done(doc_delete(cursor_at_index(cur_view().cursor.index), static_cast<std::size_t>(n))) !=
        0) {
        if (mode == 0) move_cursor(1, 0);
        return -1;
    }
    redraw_edit_line();
    keep_on_boundary();
    return 0;
}

int cut_to_eol() {
    const int32_t len = line_len(cursor_line());
    if (cur_view().cursor.index < len &&
        done(doc_delete(cursor_at_index(cur_view().cursor.index),
                        static_cast<std::size_t>(len - cur_view().cursor.index))) != 0)
        return -1;
    redraw_edit_line();
    return 0;
}

int delete_word() {
    const Line* line = cursor_line();
    const int32_t len = line_len(line);
    if (cur_view().cursor.index < len) {
        int32_t n =
            word_span(line_text(line) + cur_view().cursor.index, len - cur_view().cursor.index);
        if (n > 0 && done(doc_delete(cursor_at_index(cur_view().cursor.index),
                                     static_cast<std::size_t>(n))) != 0)
            return -1;
    }
    redraw_edit_line();
    return 0;
}

int refused_under_filters(const char* what) {
    show_mode_notice(std::string(" Lines cannot be ") + what + " while COM or MAT hides lines. ");
    return -1;
}

namespace {} // namespace

int break_line() {
    if (!cur_filters().full_edit()) return refused_under_filters("split");
    if (!cur_screen().insert_mode) {
        move_cursor(0, 1);
        set_col(1);
        return -1;
    }
    // Blanks between the end and the cursor are not stored.
    const int32_t at = std::min(cur_view().cursor.index, line_len(cursor_line()));
    if (done(doc_split(cursor_at_index(at))) != 0) return -1;
    refresh_view();
    move_cursor(0, 1);
    set_col(1);
    return 0;
}

int split_at_cursor() {
    if (!cur_filters().full_edit()) return refused_under_filters("split");
    if (cur_view().cursor.index >= line_len(cursor_line())) return -1;
    if (done(doc_split(cursor_at_index(cur_view().cursor.index))) != 0) return -1;
    refresh_view();
    return 0;
}

int delete_line(int32_t number) {
    DocStore& d = cur_store();
    if (!cur_filters().full_edit() || d.line_count <= 1 || number < 1 || number > d.line_count)
        return -1;
    // The line that takes the removed line's place, or the new last line.
    const int32_t successor = number < d.line_count ? number : number - 1;
    const bool on_top_row = number == top_number();
    if (done(doc_delete_line(number)) != 0) return -1;
    if (on_top_row) build_rows(successor);
    refresh_view();
    return 0;
}

int delete_cursor_line() {
    if (cursor_number() >= cur_store().line_count) return -1;
    if (!cur_filters().full_edit()) return refused_under_filters("deleted");
    return delete_line(cursor_number());
}

void toggle_insert() {
    cur_screen().insert_mode = cur_screen().insert_mode ? 0 : 1;
    cur_view().dirty_insert = 1;
    update_status();
}

void redraw_edit_line() {
    clear_from_edit();
    draw_line_after_key(cursor_number());
}
