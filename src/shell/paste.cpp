// Typed characters outside ASCII, and pasted text.
#include "shell/paste.h"

#include "analysis/filters.h"
#include "console/console.h"
#include "console/utf8.h"
#include "screen/cursor.h"
#include "screen/rows.h"
#include "shell/loop.h"
#include "shell/message.h"
#include "store/chars.h"
#include "store/editbuf.h"
#include "store/insert.h"
#include "store/lines.h"

#include <string>

void type_typed_character(int lead) {
    const int length = console::utf8_length(static_cast<unsigned char>(lead));
    if (length == 0 || !text_utf8) return;
    std::string bytes(1, static_cast<char>(lead));
    while (static_cast<int>(bytes.size()) < length) {
        int c = console::getch();
        if (!console::is_continuation(static_cast<unsigned char>(c))) {
            // Not part of the character after all: it is a key of its own.
            dispatch_key(c);
            return;
        }
        bytes += static_cast<char>(c);
    }
    if (!console::is_typed_character(bytes)) return;
    if (type_text(bytes.data(), length) == 0 && saved) mark_modified();
}

namespace {

// The window row that shows line number n, building the window so that it
// ends with line `line` (number n) when the window does not reach it.
int row_showing(Line* line, int32_t n) {
    build_rows(top_line(), top_number());
    for (int i = 0; i < rows_shown; i++)
        if (row_number[i] == n) return i + 1;
    Line* top = line;
    int32_t top_n = n;
    for (int i = 0; i < text_rows - 1; i++)
        step_up(top, top_n);
    build_rows(top, top_n);
    for (int i = 0; i < rows_shown; i++)
        if (row_number[i] == n) return i + 1;
    return rows_shown;
}

} // namespace

int paste_command() {
    const std::string text = console::take_paste();
    if (text.empty()) return -1;
    if (text.find_first_of("\r\n") != std::string::npos && !full_edit) {
        show_message(" A paste with line breaks cannot go in while COM or MAT is on.  Press any "
                     "key... ");
        return -1;
    }
    if (edit_commit() != 0) return -1;
    TextEnd end;
    if (insert_text(cursor_line(), col_index, text, end) != 0) {
        report_no_memory();
        return -1;
    }
    mark_modified();
    cur_row = row_showing(end.line, cursor_number() + end.lines_added);
    refresh_view();
    set_col(end.index + 1);
    return 0;
}
