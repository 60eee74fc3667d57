// The edit buffer and the in-line editing commands.
//
// The line under the cursor is copied into the buffer, changed there, and
// written back into two fresh blocks of exactly its size. The buffer grows to
// the line it holds (doubling, so typing at the end of a long line stays
// cheap); its blocks come from mem_alloc like every block of the document,
// so the out-of-memory paths of the growth run under the allocation seam.
//
// The held line's length lives in edit_len, apart from its record: the
// record's len always describes the record's own blocks, so after a failed
// commit drawing, search and writing read the old text and nothing past it,
// while the buffer keeps the change until a later commit succeeds.
#include "store/editbuf.h"

#include "analysis/filters.h"
#include "console/console.h"
#include "screen/cursor.h"
#include "screen/rows.h"
#include "screen/status.h"
#include "shell/message.h"
#include "store/alloc.h"
#include "store/chars.h"
#include "store/lines.h"
#include "store/surgery.h"
#include "store/words.h"

#include <algorithm>
#include <cstring>

int insert_mode = 1;
Line* edit_line = nullptr;
char* edit_text = nullptr;
unsigned char* edit_attr = nullptr;
int32_t edit_len = 0;
int32_t edit_cap = 0;

namespace {

constexpr int32_t start_capacity = 512;

// Makes both buffer blocks hold at least `chars` characters and a
// terminator, keeping what they hold. -1 after the notice when memory ran out
// (the buffer is then as it was).
int edit_reserve(int32_t chars) {
    if (chars < edit_cap) return 0;
    int32_t cap = std::max(start_capacity, edit_cap);
    while (cap <= chars)
        cap *= 2;
    auto* text = static_cast<char*>(mem_alloc(static_cast<std::size_t>(cap)));
    auto* attr =
        text ? static_cast<unsigned char*>(mem_alloc(static_cast<std::size_t>(cap))) : nullptr;
    if (attr == nullptr) {
        mem_free(text);
        report_no_memory();
        return -1;
    }
    if (edit_line != nullptr) {
        std::memcpy(text, edit_text, static_cast<std::size_t>(edit_len) + 1);
        std::memcpy(attr, edit_attr, static_cast<std::size_t>(edit_len) + 1);
    }
    mem_free(edit_text);
    mem_free(edit_attr);
    edit_text = text;
    edit_attr = attr;
    edit_cap = cap;
    return 0;
}

// Clears the cursor row from the edit's column to the window's right edge,
// so a shortened line leaves nothing behind. The screen cursor is put there
// first: beyond the right edge it cannot follow the column and may still
// stand on another row.
void clear_from_edit() {
    console::gotoxy(std::min(cur_col - left_col.n + gutter, right_edge), cur_row);
    console::clreol();
}

// After a deletion the character at the cursor may have joined the one
// before it (a mark that had nothing to stand on): the cursor goes to the
// start of that character.
void keep_on_boundary() {
    const Line* line = cursor_line();
    if (col_index > 0 && col_index < held_len(line) &&
        static_cast<unsigned char>(held_text(line)[col_index]) >= 0x80)
        set_col(col_index + 1);
}

// Backspace at column 1: the cursor line is appended to the line above.
int join_with_previous() {
    if (cursor_number() < 2 || !full_edit) return -1;
    if (edit_commit() != 0) return -1;
    Line* above = cursor_line()->prev;
    int32_t above_len = above->len;
    bool top_row = cur_row == 1;
    int32_t number = cursor_number();
    int joined = join_next(above);
    if (joined == 0 && top_row) {
        // The removed line was the window's first: the joined line starts it.
        build_rows(above, number - 1);
        cur_row = 1;
    } else if (joined == 0) {
        // The rows are built again before the cursor moves, which may redraw
        // them: the removed line must be out of the table by then.
        build_rows(top_line(), top_number());
        cur_row--;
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
    if (!full_edit || cursor_number() >= line_count) return -1;
    if (edit_commit() != 0) return -1;
    if (join_next(cursor_line()) != 0) return -1;
    refresh_view();
    return 0;
}

} // namespace

int32_t held_len(const Line* line) {
    return line == edit_line ? edit_len : line->len;
}

const char* held_text(const Line* line) {
    return line == edit_line ? edit_text : line->text;
}

int edit_ensure() {
    if (edit_line != nullptr && edit_line == cursor_line()) return 0;
    if (edit_commit() != 0) return -1;
    return edit_load();
}

int edit_load() {
    Line* line = cursor_line();
    if (edit_reserve(line->len) != 0) return -1;
    std::memcpy(edit_text, line->text, static_cast<std::size_t>(line->len) + 1);
    std::memcpy(edit_attr, line->attr, static_cast<std::size_t>(line->len));
    edit_len = line->len;
    edit_line = line;
    return 0;
}

int edit_commit() {
    if (edit_line == nullptr) return 0;
    LineBlocks b;
    if (!alloc_blocks(b, edit_len)) {
        report_no_memory();
        return -1;
    }
    std::memcpy(b.text, edit_text, static_cast<std::size_t>(edit_len));
    std::memcpy(b.attr, edit_attr, static_cast<std::size_t>(edit_len));
    install_blocks(edit_line, b, edit_len);
    edit_line = nullptr;
    return 0;
}

int type_char(int c) {
    const char byte = static_cast<char>(c);
    return type_text(&byte, 1);
}

int type_text(const char* bytes, int32_t n) {
    // Room first: a failed growth then leaves everything as it was.
    int32_t grown = std::max(held_len(cursor_line()), col_index) + n;
    if (edit_reserve(grown) != 0) return -1;
    if (edit_ensure() != 0) return -1;
    const auto at = static_cast<std::size_t>(col_index);
    const auto count = static_cast<std::size_t>(n);
    if (edit_len <= col_index) {
        // At or beyond the end, in either mode: the gap becomes blanks.
        std::memset(edit_text + edit_len, ' ', at - static_cast<std::size_t>(edit_len));
        std::memset(edit_attr + edit_len, 0, at - static_cast<std::size_t>(edit_len) + count);
        edit_len = col_index + n;
        edit_text[edit_len] = '\0';
    } else {
        // Overwrite replaces the whole character under the cursor.
        int32_t old = insert_mode ? 0 : next_char(edit_text, edit_len, col_index) - col_index;
        unsigned char code = edit_attr[col_index];
        const std::size_t tail = static_cast<std::size_t>(edit_len - col_index - old) + 1;
        std::memmove(edit_text + at + count, edit_text + at + old, tail);
        std::memmove(edit_attr + at + count, edit_attr + at + old, tail);
        edit_len += n - old;
        // Inserted: the left neighbour's code, at index 0 the code of the
        // pushed character; overwritten: the code the character had.
        if (insert_mode) code = edit_attr[col_index > 0 ? at - 1 : count];
        std::memset(edit_attr + at, code, count);
    }
    std::memcpy(edit_text + at, bytes, count);
    redraw_edit_line();
    // A mark typed joins the character before it: the cursor goes past both.
    if (char_at(held_text(cursor_line()), col_index + n, col_index).bytes != n)
        set_col(col_index + n + 1);
    else
        move_cursor(1, 0);
    return 0;
}

int delete_char(int mode) {
    const int32_t len = held_len(cursor_line());
    if (mode == 0 && col_index == 0) return join_with_previous();
    if (mode == 1 && len <= col_index) return join_with_next();
    if (mode == 0 && len < col_index) {
        move_cursor(-1, 0);
        return -1;
    }
    if (edit_ensure() != 0) return -1;
    // A backspace first steps left, so the character before the cursor comes under it.
    if (mode == 0) move_cursor(-1, 0);
    const int32_t n = next_char(edit_text, edit_len, col_index) - col_index;
    const std::size_t tail = static_cast<std::size_t>(edit_len - col_index - n) + 1;
    std::memmove(edit_text + col_index, edit_text + col_index + n, tail);
    std::memmove(edit_attr + col_index, edit_attr + col_index + n, tail);
    edit_len -= n;
    edit_text[edit_len] = '\0';
    redraw_edit_line();
    keep_on_boundary();
    return 0;
}

int delete_to_eol() {
    if (edit_ensure() != 0) return -1;
    if (col_index < edit_len) {
        edit_text[col_index] = '\0';
        edit_len = col_index;
    }
    return 0;
}

int delete_word() {
    if (edit_commit() != 0) return -1;
    Line* line = cursor_line();
    if (col_index < line->len) {
        int32_t n = word_span(line->text + col_index, line->len - col_index);
        if (n > 0 && cut_range(line, col_index, col_index + n) != 0) return -1;
    }
    clear_from_edit();
    draw_row(line, cursor_number());
    return 0;
}

void toggle_insert() {
    insert_mode = insert_mode ? 0 : 1;
    dirty_insert = 1;
    update_status();
}

int redraw_edit_line() {
    if (edit_commit() != 0) return -1;
    clear_from_edit();
    draw_row(cursor_line(), cursor_number());
    return 0;
}

void editbuf_reset() {
    insert_mode = 1;
    edit_line = nullptr;
    mem_free(edit_text);
    mem_free(edit_attr);
    edit_text = nullptr;
    edit_attr = nullptr;
    edit_len = 0;
    edit_cap = 0;
}
