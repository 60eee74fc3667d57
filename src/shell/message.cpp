// The message and prompt line: the mode line's row lent to notices,
// questions and prompts, handed back whole afterwards.
#include "shell/message.h"

#include "analysis/lexer.h"
#include "console/console.h"
#include "console/utf8.h"
#include "screen/colours.h"
#include "screen/cursor.h"
#include "screen/rows.h"
#include "screen/status.h"
#include "store/chars.h"

#include <algorithm>
#include <cctype>
#include <vector>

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

namespace {

// One character of a reply: where its bytes start, and its cells on the row.
struct ReplyChar {
    std::size_t at;
    int width;
};

// The characters of a reply, each printable ASCII or, in a UTF-8 terminal,
// one text character of one or two cells.
std::vector<ReplyChar> reply_chars(const std::string& line) {
    std::vector<ReplyChar> chars;
    for (std::size_t i = 0; i < line.size();) {
        char32_t code = static_cast<unsigned char>(line[i]);
        int n = code < 128 ? 1
                           : console::utf8_decode(line.data() + i,
                                                  static_cast<int32_t>(line.size() - i), code);
        chars.push_back({i, code < 128 ? 1 : std::max(console::code_width(code), 1)});
        i += static_cast<std::size_t>(std::max(n, 1));
    }
    return chars;
}

// Draws the reply from column x of the message row, as far as it stays left
// of the last column, in attribute attr, blanking two cells after it; the
// cursor is left after it.
void echo_reply(int x, const std::string& line, int attr) {
    int y = message_row();
    int col = x;
    for (const ReplyChar& c : reply_chars(line)) {
        if (col + c.width > console::cols()) break;
        char32_t code = static_cast<unsigned char>(line[c.at]);
        if (code >= 128)
            console::utf8_decode(line.data() + c.at, static_cast<int32_t>(line.size() - c.at),
                                 code);
        console::Cell cell{code, static_cast<unsigned char>(attr)};
        console::puttext(col, y, col, y, &cell);
        if (c.width == 2) {
            cell.ch = console::wide_right;
            console::puttext(col + 1, y, col + 1, y, &cell);
        }
        col += c.width;
    }
    // The blanks cover the character a Backspace took away, both cells of
    // a wide one.
    const console::Cell blank{U' ', static_cast<unsigned char>(attr)};
    for (int k = col; k < std::min(col + 2, console::cols()); k++)
        console::puttext(k, y, k, y, &blank);
    console::gotoxy(col, y);
}

// Whether one more character of `width` cells fits the reply starting at x.
bool reply_has_room(int x, const std::string& line, int width) {
    int used = 0;
    std::vector<ReplyChar> chars = reply_chars(line);
    for (const ReplyChar& c : chars)
        used += c.width;
    return static_cast<int>(chars.size()) < prompt_max && x + used + width <= console::cols();
}

// Adds the text character whose bytes are `bytes` when it fits.
void add_to_reply(int x, std::string& line, const std::string& bytes) {
    char32_t code = static_cast<unsigned char>(bytes[0]);
    if (bytes.size() > 1)
        console::utf8_decode(bytes.data(), static_cast<int32_t>(bytes.size()), code);
    int width = code < 128 ? 1 : std::max(console::code_width(code), 1);
    if (reply_has_room(x, line, width)) line += bytes;
}

// The rest of a UTF-8 character whose first byte was `lead`, read from the
// keys; empty when the keys are no such character (a key that does not
// continue it is lost, as an unknown key is).
std::string typed_character(int lead) {
    const int length = console::utf8_length(static_cast<unsigned char>(lead));
    if (length == 0 || !text_utf8) return {};
    std::string bytes(1, static_cast<char>(lead));
    while (static_cast<int>(bytes.size()) < length) {
        int c = console::getch();
        if (c == 0) console::getch();
        if (c == 0 || !console::is_continuation(static_cast<unsigned char>(c))) return {};
        bytes += static_cast<char>(c);
    }
    return console::is_typed_character(bytes) ? bytes : std::string{};
}

// A paste into a reply: its printable characters, as far as they fit; line
// breaks and other controls are left out.
void paste_into_reply(int x, std::string& line) {
    const std::string text = console::take_paste();
    for (std::size_t i = 0; i < text.size();) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (b >= 32 && b <= 126) {
            add_to_reply(x, line, std::string(1, static_cast<char>(b)));
            i++;
            continue;
        }
        int n = text_utf8 ? console::utf8_length(b) : 0;
        std::string bytes = n > 0 && i + static_cast<std::size_t>(n) <= text.size()
                                ? text.substr(i, static_cast<std::size_t>(n))
                                : std::string{};
        if (!bytes.empty() && console::is_typed_character(bytes)) {
            add_to_reply(x, line, bytes);
            i += static_cast<std::size_t>(n);
        } else {
            i++;
        }
    }
}

} // namespace

int read_input(std::string& reply, int attr) {
    int x = console::wherex();
    int saved_attr = console::get_attr();
    console::textattr(attr);
    std::string line;
    prompt_reply = &line;
    for (;;) {
        // The row is looked up each time: a resize moves the message line.
        echo_reply(x, line, attr);
        int key = console::getch();
        if (key == 0) {
            if (console::getch() == console::paste_scan) paste_into_reply(x, line);
        } else if (key >= 32 && key <= 126) {
            // The reply holds prompt_max characters, and its echo stays left
            // of the last column so the cursor never leaves the row.
            add_to_reply(x, line, std::string(1, static_cast<char>(key)));
        } else if (key >= 128) {
            std::string bytes = typed_character(key);
            if (!bytes.empty()) add_to_reply(x, line, bytes);
        } else if (key == 8) {
            if (!line.empty()) line.resize(reply_chars(line).back().at);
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
    echo_reply(console::wherex(), *typed, colour_bar);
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
