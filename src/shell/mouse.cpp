// The mouse in the text window. A report arrives as an extended key, so a
// click or a turn of the wheel is one command like any key.
#include "shell/mouse.h"

#include "console/console.h"
#include "screen/cursor.h"
#include "screen/rows.h"
#include "screen/view.h"
#include "shell/editor.h"
#include "shell/loop.h"
#include "shell/views.h"
#include "store/lines.h"

#include <algorithm>

namespace {

// Lines one notch of the wheel scrolls.
constexpr int wheel_lines = 3;
constexpr int ctrl_w = 23; // scrolls back one line, the cursor keeps its line
constexpr int ctrl_z = 26; // scrolls forward one line

void scroll_by_key(int key) {
    for (int i = 0; i < wheel_lines; i++)
        dispatch_key(key);
}

// Puts the cursor on the text under the pointer; false when the pointer is
// not over text.
bool place_at_pointer(int x, int y) {
    int row, col;
    if (!text_place_at(x, y, row, col)) return false;
    cur_view().cursor.row = row;
    set_display_col(col);
    return true;
}

// The cursor as a block mark: a cursor past the end of its line marks the end.
BlockMark cursor_mark() {
    return {cursor_number(), std::min(cur_view().cursor.index, line_len(cursor_line()))};
}

// A left press on text puts the cursor there and is where a drag starts.
void press(int x, int y) {
    BlockMark& anchor = cur_shell().drag_anchor;
    anchor = {};
    if (place_at_pointer(x, y)) anchor = cursor_mark();
}

// Dragging from the press: the cursor follows the pointer and the block runs
// from the earlier of the two places to the later, as Ctrl-K B at one and
// Ctrl-K K at the other would mark it.
void drag(int x, int y) {
    const BlockMark& anchor = cur_shell().drag_anchor;
    if (anchor.number == 0) return;
    // Below the last line shown the drag reaches the end of that line.
    const View& v = cur_view();
    const bool past_end = v.rows_shown > 0 && y - v.top > v.rows_shown && y - v.top <= v.text_rows;
    if (past_end) {
        cur_view().cursor.row = cur_view().rows_shown;
        cursor_to_eol();
    } else if (!place_at_pointer(x, y)) {
        return;
    }
    BlockMark here = cursor_mark();
    auto before = [](const BlockMark& a, const BlockMark& b) {
        return a.number != b.number ? a.number < b.number : a.index < b.index;
    };
    const BlockMark& first = before(here, anchor) ? here : anchor;
    const BlockMark& last = before(here, anchor) ? anchor : here;
    block_set_start(first.number, first.index);
    block_set_end(last.number, last.index);
    refresh_view();
}

} // namespace

void mouse_command() {
    const console::MouseEvent& m = console::con.last_mouse;
    switch (m.kind) {
    // The wheel scrolls the view under the pointer; a press in the other
    // view gives it the keys first. A drag stays in the view it began in.
    case console::MouseKind::wheel_up:
        if (!scroll_other_view_at(m.y, -wheel_lines)) scroll_by_key(ctrl_w);
        break;
    case console::MouseKind::wheel_down:
        if (!scroll_other_view_at(m.y, wheel_lines)) scroll_by_key(ctrl_z);
        break;
    case console::MouseKind::press:
        if (m.button == 0) {
            take_view_at(m.y);
            press(m.x, m.y);
        }
        break;
    case console::MouseKind::drag:
        if (m.button == 0) drag(m.x, m.y);
        break;
    case console::MouseKind::release:
        cur_shell().drag_anchor = {};
        break;
    }
}
