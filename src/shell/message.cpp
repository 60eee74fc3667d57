// The message and prompt line: the mode line's row lent to notices,
// questions and prompts, handed back whole afterwards.
#include "shell/message.h"

#include "analysis/lexer.h"
#include "console/console.h"
#include "screen/colours.h"
#include "screen/cursor.h"
#include "screen/rows.h"
#include "screen/status.h"

#include <algorithm>
#include <cctype>

namespace {

// What the message line shows while it is lent out, so a resize can draw
// it again: the text, and for a prompt the reply typed so far.
bool message_up = false;
std::string message_shown;
const std::string* prompt_reply = nullptr;

int message_row() {
    return text_rows + 2;
}
int message_width() {
    return std::min(console::cols(), scratch_cells);
}

// Draws the blank bar and the text on the message row, makes the whole
// screen the window and leaves the cursor just after the text.
void open_message_line(const std::string& text) {
    message_up = true;
    message_shown = text;
    std::string shown = fit_message(text);
    int width = message_width();
    int n = static_cast<int>(shown.size());
    for (int i = 0; i < width; i++) {
        text_scratch[i] = i < n ? shown[i] : ' ';
        attr_scratch[i] = ATTR_BAR;
    }
    render_cells(cell_row, text_scratch, attr_scratch, width);
    console::puttext(1, message_row(), width, message_row(), cell_row);
    whole_window();
    console::gotoxy(n + 1, message_row());
}

// Hands the row back: text window current, cursor in the text, mode line whole.
void close_message_line() {
    message_up = false;
    prompt_reply = nullptr;
    text_window();
    place_cursor();
    dirty_mode_bar = dirty_com = dirty_mat = dirty_compress = 1;
    update_mode_bar();
}

} // namespace

int message_room() {
    return std::max(message_width() - 1, 0);
}

std::string fit_message(const std::string& text) {
    size_t room = static_cast<size_t>(message_room());
    return text.size() <= room ? text : text.substr(0, room);
}

int show_message(const std::string& text) {
    open_message_line(text);
    int key = console::getch();
    if (key == 0) {
        console::getch();
        key = 0;
    }
    close_message_line();
    return key;
}

int ask_question(const std::string& text) {
    console::bell();
    console::bell();
    return std::toupper(show_message(text));
}

int prompt_line(const std::string& prompt, std::string& reply) {
    open_message_line(prompt);
    read_input(reply, colour_bar);
    close_message_line();
    return 0;
}

int read_input(std::string& reply, int attr) {
    int x = console::wherex();
    int saved_attr = console::get_attr();
    console::textattr(attr);
    std::string line;
    prompt_reply = &line;
    for (;;) {
        int i = static_cast<int>(line.size());
        // The row is looked up each time: a resize moves the message line.
        int y = message_row();
        console::gotoxy(x + i, y);
        int key = console::getch();
        if (key == 0) {
            console::getch();
        } else if (key >= 32 && key <= 126) {
            // The reply holds prompt_max characters, and its echo stays left
            // of the last column so the cursor never leaves the row.
            if (i < prompt_max && x + i < console::cols()) {
                console::putch(key);
                line += static_cast<char>(key);
            }
        } else if (key == 8) {
            if (i > 0) {
                line.pop_back();
                console::gotoxy(x + i - 1, y);
                console::putch(' ');
            }
        } else if (key == 13) {
            break;
        }
    }
    prompt_reply = nullptr;
    reply = line;
    console::textattr(saved_attr);
    return 0;
}

void redraw_after_resize() {
    resize_view();
    if (!message_up) return;
    const std::string* typed = prompt_reply;
    open_message_line(message_shown);
    if (typed == nullptr) return;
    int saved_attr = console::get_attr();
    console::textattr(colour_bar);
    int x = console::wherex();
    for (size_t i = 0; i < typed->size() && x + static_cast<int>(i) < console::cols(); i++)
        console::putch(static_cast<unsigned char>((*typed)[i]));
    console::textattr(saved_attr);
    console::gotoxy(x + static_cast<int>(typed->size()), message_row());
}

int report_no_memory() {
    return show_message(
        " There is not enough memory to complete this function!  Press any key... ");
}

void message_reset() {
    message_up = false;
    message_shown.clear();
    prompt_reply = nullptr;
}
