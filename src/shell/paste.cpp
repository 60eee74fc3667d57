// Typed characters outside ASCII, and pasted text.
#include "shell/paste.h"

#include "analysis/filters.h"
#include "console/console.h"
#include "console/utf8.h"
#include "screen/cursor.h"
#include "screen/rows.h"
#include "screen/view.h"
#include "shell/edit.h"
#include "shell/loop.h"
#include "shell/message.h"
#include "store/chars.h"
#include "store/document.h"
#include "store/lines.h"

#include <algorithm>
#include <string>

void type_typed_character(int lead) {
    const int length = console::utf8_length(static_cast<unsigned char>(lead));
    if (length == 0 || !console::con.text_utf8) return;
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
    if (type_text(bytes.data(), length) == 0 && cur_store().saved) mark_modified();
}

namespace {

// Terminals send a pasted line break as a carriage return; CR LF and a lone
// CR each become one line feed, the document's line break.
std::string with_line_feeds(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); i++) {
        if (text[i] != '\r') {
            out += text[i];
            continue;
        }
        out += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n') i++;
    }
    return out;
}

// The window row that shows line number n, building the window so that it
// ends with line n when the window does not reach it.
int row_showing(int32_t n) {
    build_rows(top_number());
    for (int i = 0; i < cur_view().rows_shown; i++)
        if (cur_view().row_number[i] == n) return i + 1;
    int32_t top = n;
    for (int i = 0; i < cur_view().text_rows - 1; i++)
        step_up(top);
    build_rows(top);
    for (int i = 0; i < cur_view().rows_shown; i++)
        if (cur_view().row_number[i] == n) return i + 1;
    return cur_view().rows_shown;
}

} // namespace

int paste_command() {
    const std::string text = console::take_paste();
    if (text.empty()) return -1;
    if (text.find_first_of("\r\n") != std::string::npos && !cur_filters().full_edit()) {
        show_message(" A paste with line breaks cannot go in while COM or MAT is on.  Press any "
                     "key... ");
        return -1;
    }
    // Past the end of the line the gap becomes blanks, as typing makes it.
    const int32_t at = std::min(cur_view().cursor.index, line_len(cursor_line()));
    std::string bytes(static_cast<std::size_t>(cur_view().cursor.index - at), ' ');
    bytes += with_line_feeds(text);
    const DocPos from{cursor_number(), at};
    const int result = doc_insert(from, bytes.data(), bytes.size());
    if (result == DOC_NO_MEMORY) report_no_memory();
    if (result == DOC_TOO_LONG) report_too_long();
    if (result != DOC_DONE) return -1;
    mark_modified();
    DocPos end = doc_advance(from, bytes.size());
    cur_view().cursor.row = row_showing(end.number);
    refresh_view();
    set_col(end.index + 1);
    return 0;
}
