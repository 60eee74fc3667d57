// Line surgery: split, join, cut, Enter and delete line.
//
// Each change allocates and fills the new blocks first and only then
// releases the old ones, so a failed allocation leaves the lines as they were.
// The edit buffer must not hold a line changed here: callers commit first.
#include "store/surgery.h"

#include "analysis/filters.h"
#include "screen/cursor.h"
#include "screen/rows.h"
#include "shell/message.h"
#include "store/alloc.h"
#include "store/editbuf.h"
#include "store/lines.h"

#include <cstring>

namespace {

using Blocks = LineBlocks;

// The blocks for n characters; when memory ran out, the notice and false.
bool blocks_or_notice(Blocks& b, int32_t n) {
    if (alloc_blocks(b, n)) return true;
    report_no_memory();
    return false;
}

// Copies n characters and their codes of `from` at index `at` into the blocks at `to`.
void copy_run(Blocks& b, int32_t to, const Line* from, int32_t at, int32_t n) {
    if (n <= 0) return;
    std::memcpy(b.text + to, from->text + at, static_cast<std::size_t>(n));
    std::memcpy(b.attr + to, from->attr + at, static_cast<std::size_t>(n));
}

} // namespace

int split_line(Line* line, int32_t at) {
    if (line == nullptr || at < 0) return -1;
    const int32_t d = line->len - at;
    if (d <= 0) return -1;
    Line* rec = new_line_rec();
    if (rec == nullptr) {
        report_no_memory();
        return -1;
    }
    Blocks tail;
    if (!blocks_or_notice(tail, d)) {
        free_line(rec);
        return -1;
    }
    Blocks head;
    if (!blocks_or_notice(head, at)) {
        mem_free(tail.text);
        mem_free(tail.attr);
        free_line(rec);
        return -1;
    }
    copy_run(tail, 0, line, at, d);
    install_blocks(rec, tail, d);
    copy_run(head, 0, line, 0, at);
    install_blocks(line, head, at);
    link_after(line, rec);
    return 0;
}

int join_next(Line* line) {
    if (line == nullptr || line->next == nullptr) return -1;
    Line* next = line->next;
    const int32_t s = line->len + next->len;
    Blocks joined;
    if (!blocks_or_notice(joined, s)) return -1;
    copy_run(joined, 0, line, 0, line->len);
    copy_run(joined, line->len, next, 0, next->len);
    install_blocks(line, joined, s);
    free_line(next);
    line_count--;
    return 0;
}

int cut_range(Line* line, int32_t from, int32_t to) {
    if (line == nullptr || from < 0 || to > line->len || from >= to) return -1;
    const int32_t n = line->len - (to - from);
    Blocks cut;
    if (!blocks_or_notice(cut, n)) return -1;
    copy_run(cut, 0, line, 0, from);
    copy_run(cut, from, line, to, line->len - to);
    install_blocks(line, cut, n);
    return 0;
}

int break_line() {
    if (!full_edit) return -1;
    if (edit_commit() != 0) return -1;
    if (!insert_mode) {
        move_cursor(0, 1);
        set_col(1);
        return -1;
    }
    Line* line = cursor_line();
    if (col_index < line->len) {
        if (split_line(line, col_index) != 0) return -1;
    } else {
        // Blanks between the end and the cursor are not stored.
        Line* empty = make_line("", 0);
        if (empty == nullptr) {
            report_no_memory();
            return -1;
        }
        link_after(line, empty);
    }
    line_count++;
    refresh_view();
    move_cursor(0, 1);
    set_col(1);
    return 0;
}

int delete_line(Line* line, int32_t number) {
    if (!full_edit || line_count <= 1 || line == nullptr) return -1;
    // The line that takes the removed line's place, or the new last line.
    Line* successor = line->next != nullptr ? line->next : line->prev;
    const int32_t successor_number = line->next != nullptr ? number : number - 1;
    const bool on_top_row = number == top_number();
    free_line(line);
    line_count--;
    if (on_top_row) build_rows(successor, successor_number);
    refresh_view();
    return 0;
}
