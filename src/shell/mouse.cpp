// The mouse in the text window. A report arrives as an extended key, so a
// click or a turn of the wheel is one command like any key.
#include "shell/mouse.h"

#include "console/console.h"
#include "screen/cursor.h"
#include "shell/loop.h"

namespace {

// Lines one notch of the wheel scrolls.
constexpr int wheel_lines = 3;
constexpr int ctrl_w = 23; // scrolls back one line, the cursor keeps its line
constexpr int ctrl_z = 26; // scrolls forward one line

void scroll_by_key(int key) {
    for (int i = 0; i < wheel_lines; i++)
        dispatch_key(key);
}

// A left click on text puts the cursor there; elsewhere it does nothing.
void click(int x, int y) {
    int row, col;
    if (!text_place_at(x, y, row, col)) return;
    cur_row = row;
    set_display_col(col);
}

} // namespace

void mouse_command() {
    const console::MouseEvent& m = console::last_mouse;
    switch (m.kind) {
    case console::MouseKind::wheel_up:
        scroll_by_key(ctrl_w);
        break;
    case console::MouseKind::wheel_down:
        scroll_by_key(ctrl_z);
        break;
    case console::MouseKind::press:
        if (m.button == 0) click(m.x, m.y);
        break;
    case console::MouseKind::drag:
    case console::MouseKind::release:
        break;
    }
}
