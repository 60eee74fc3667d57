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
#include "screen/view.h"
#include "shell/editor.h"
#include "shell/views.h"
#include "store/chars.h"
#include "store/lines.h"

#include <algorithm>
#include <cctype>
#include <vector>

// A reply being typed: its text, where the cursor stands and where the row
// starts showing it (byte indexes at character starts), and whether it is
// still the offered last reply, which typing replaces.
struct ReplyLine {
    std::string text;
    std::size_t cursor = 0;
    std::size_t first = 0;
    bool offered = false;
};

namespace {

constexpr int ctrl_g = 7;

int message_row() {
    return mode_row();
}
int message_width() {
    return std::min(console::cols(), scratch_cells);
}

// Draws the blank bar and the text on the message row, makes the whole
// screen the window and leaves the cursor just after the text.
void open_message_line(const std::string& text) {
    MessageLine& msg = cur_shell().message_line;
    msg.up = true;
    msg.shown = text;
    std::string shown = fit_message(text);
    int width = message_width();
    int n = static_cast<int>(shown.size());
    for (int i = 0; i < width; i++) {
        cur_screen().text_scratch[i] = i < n ? shown[i] : ' ';
        cur_screen().attr_scratch[i] = ATTR_BAR;
    }
    render_cells(cur_screen().cell_row, cur_screen().text_scratch, cur_screen().attr_scratch,
                 width);
    console::puttext(1, message_row(), width, message_row(), cur_screen().cell_row);
    whole_window();
    console::gotoxy(n + 1, message_row());
}

// Hands the row back: text window current, cursor in the text, mode line whole.
void close_message_line() {
    MessageLine& msg = cur_shell().message_line;
    msg.up = false;
    msg.reply = nullptr;
    text_window();
    place_cursor();
    cur_screen().dirty_mode_bar = cur_screen().dirty_com = cur_screen().dirty_mat =
        cur_screen().dirty_compress = 1;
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
    const int key = show_message(text);
    return key == ctrl_g ? answer_cancel : std::toupper(key);
}

bool prompt_line(const std::string& prompt, std::string& reply, Prompt kind) {
    open_message_line(prompt);
    const bool taken = read_input(reply, colour_bar, cur_shell().message_line.histories[kind]);
    close_message_line();
    return taken;
}

void PromptHistory::add(const std::string& reply) {
    if (!reply.empty() && (replies.empty() || replies.back() != reply)) replies.push_back(reply);
}

namespace {

// Scan codes of the keys that edit a reply.
enum ReplyScan : int {
    scan_home = 71,
    scan_up = 72,
    scan_left = 75,
    scan_right = 77,
    scan_end = 79,
    scan_down = 80,
    scan_delete = 83,
};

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

// The index in chars of the character starting at byte `at` (chars.size()
// for the end of the reply).
std::size_t char_index(const std::vector<ReplyChar>& chars, std::size_t at) {
    std::size_t k = 0;
    while (k < chars.size() && chars[k].at < at)
        k++;
    return k;
}

// Cells taken by the characters from index a up to b.
int cells(const std::vector<ReplyChar>& chars, std::size_t a, std::size_t b) {
    int n = 0;
    for (std::size_t k = a; k < b; k++)
        n += chars[k].width;
    return n;
}

// Draws the reply from column x of the message row, in attribute attr (the
// offered reply in the block colour), scrolled so the cursor stays on the
// row, and blanks the row after it; the cursor is left at its place.
void echo_reply(int x, ReplyLine& reply, int attr) {
    const int y = message_row();
    const int last = console::cols();
    const int room = last - x + 1;
    const std::vector<ReplyChar> chars = reply_chars(reply.text);
    const std::size_t n = chars.size();
    const std::size_t at = char_index(chars, reply.cursor);
    std::size_t first = std::min(char_index(chars, reply.first), at);
    // The cursor's cell, a whole wide character under it, stays on the row;
    // and the row shows as much of the reply as fits with the cursor.
    const int under = at < n ? chars[at].width : 1;
    while (first < at && cells(chars, first, at) + under > room)
        first++;
    while (first > 0 && cells(chars, first - 1, n) + 1 <= room)
        first--;
    reply.first = first < n ? chars[first].at : reply.text.size();

    const unsigned char shown = static_cast<unsigned char>(reply.offered ? colour_block : attr);
    int col = x;
    for (std::size_t k = first; k < n; k++) {
        const ReplyChar& c = chars[k];
        if (col + c.width - 1 > last) break;
        char32_t code = static_cast<unsigned char>(reply.text[c.at]);
        if (code >= 128)
            console::utf8_decode(reply.text.data() + c.at,
                                 static_cast<int32_t>(reply.text.size() - c.at), code);
        console::Cell cell{code, shown};
        console::puttext(col, y, col, y, &cell);
        if (c.width == 2) {
            cell.ch = console::wide_right;
            console::puttext(col + 1, y, col + 1, y, &cell);
        }
        col += c.width;
    }
    // The blanks cover what an edit took away or moved along.
    const console::Cell blank{U' ', code_colour(ATTR_BAR)};
    for (int k = col; k <= last; k++)
        console::puttext(k, y, k, y, &blank);
    console::gotoxy(x + cells(chars, first, at), y);
}

// Puts a typed character (its bytes) in at the cursor, when the reply has
// room for it; it replaces an offered reply.
void add_to_reply(ReplyLine& reply, const std::string& bytes) {
    if (reply.offered) reply = ReplyLine{};
    if (static_cast<int>(reply_chars(reply.text).size()) >= prompt_max) return;
    reply.text.insert(reply.cursor, bytes);
    reply.cursor += bytes.size();
}

// The byte index of the character before the cursor, and of the one after.
std::size_t before_cursor(const ReplyLine& reply) {
    const std::vector<ReplyChar> chars = reply_chars(reply.text);
    const std::size_t k = char_index(chars, reply.cursor);
    return k > 0 ? chars[k - 1].at : 0;
}
std::size_t after_cursor(const ReplyLine& reply) {
    const std::vector<ReplyChar> chars = reply_chars(reply.text);
    const std::size_t k = char_index(chars, reply.cursor);
    return k + 1 < chars.size() ? chars[k + 1].at : reply.text.size();
}

// The rest of a UTF-8 character whose first byte was `lead`, read from the
// keys; empty when the keys are no such character (a key that does not
// continue it is lost, as an unknown key is).
std::string typed_character(int lead) {
    const int length = console::utf8_length(static_cast<unsigned char>(lead));
    if (length == 0 || !console::con.text_utf8) return {};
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
void paste_into_reply(ReplyLine& reply) {
    const std::string text = console::take_paste();
    for (std::size_t i = 0; i < text.size();) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (b >= 32 && b <= 126) {
            add_to_reply(reply, std::string(1, static_cast<char>(b)));
            i++;
            continue;
        }
        int n = console::con.text_utf8 ? console::utf8_length(b) : 0;
        std::string bytes = n > 0 && i + static_cast<std::size_t>(n) <= text.size()
                                ? text.substr(i, static_cast<std::size_t>(n))
                                : std::string{};
        if (!bytes.empty() && console::is_typed_character(bytes)) {
            add_to_reply(reply, bytes);
            i += static_cast<std::size_t>(n);
        } else {
            i++;
        }
    }
}

// Walks a prompt's history with Up and Down: `at` is the reply shown
// (replies.size() for the line being typed, kept in `draft` meanwhile).
struct Recall {
    const std::vector<std::string>& replies;
    std::size_t at;
    std::string draft;

    void step(ReplyLine& reply, bool older) {
        if (older ? at == 0 : at >= replies.size()) return;
        if (at == replies.size()) draft = reply.text;
        at = older ? at - 1 : at + 1;
        reply = ReplyLine{};
        reply.text = at < replies.size() ? replies[at] : draft;
        reply.cursor = reply.text.size();
    }
};

// Runs an extended key on the reply.
void edit_reply(ReplyLine& reply, Recall& recall, int scan) {
    if (scan == console::paste_scan) {
        if (reply.offered) recall.at = recall.replies.size();
        paste_into_reply(reply);
        return;
    }
    if (scan == scan_up || scan == scan_down) {
        recall.step(reply, scan == scan_up);
        return;
    }
    if (scan != scan_home && scan != scan_end && scan != scan_left && scan != scan_right &&
        scan != scan_delete)
        return;
    // An editing key keeps the offered reply and edits it.
    reply.offered = false;
    if (scan == scan_home) reply.cursor = 0;
    if (scan == scan_end) reply.cursor = reply.text.size();
    if (scan == scan_left) reply.cursor = before_cursor(reply);
    if (scan == scan_right) reply.cursor = after_cursor(reply);
    if (scan == scan_delete && reply.cursor < reply.text.size())
        reply.text.erase(reply.cursor, after_cursor(reply) - reply.cursor);
}

} // namespace

bool read_input(std::string& reply, int attr, PromptHistory& history) {
    MessageLine& msg = cur_shell().message_line;
    int x = console::wherex();
    int saved_attr = console::get_attr();
    console::textattr(attr);
    ReplyLine line;
    Recall recall{history.replies, history.replies.size(), {}};
    if (!history.replies.empty()) {
        line.text = history.replies.back();
        line.cursor = line.text.size();
        line.offered = true;
        recall.at--;
    }
    msg.reply = &line;
    bool taken = false;
    for (;;) {
        // The row is looked up each time: a resize moves the message line.
        echo_reply(x, line, attr);
        int key = console::getch();
        if (key == 13) {
            taken = true;
            break;
        }
        if (key == 27 || key == ctrl_g) break;
        if (key == 0) {
            edit_reply(line, recall, console::getch());
            continue;
        }
        std::string typed;
        if (key >= 32 && key <= 126) typed = std::string(1, static_cast<char>(key));
        if (key >= 128) typed = typed_character(key);
        if (!typed.empty()) {
            if (line.offered) recall.at = history.replies.size();
            add_to_reply(line, typed);
        } else if (key == 8) {
            line.offered = false;
            const std::size_t from = before_cursor(line);
            line.text.erase(from, line.cursor - from);
            line.cursor = from;
        }
    }
    msg.reply = nullptr;
    if (taken) {
        reply = line.text;
        history.add(reply);
    }
    console::textattr(saved_attr);
    return taken;
}

void redraw_after_resize() {
    MessageLine& msg = cur_shell().message_line;
    resize_views();
    if (!msg.up) return;
    ReplyLine* typed = msg.reply;
    open_message_line(msg.shown);
    if (typed == nullptr) return;
    echo_reply(console::wherex(), *typed, colour_bar);
}

int report_no_memory() {
    return show_message(
        " There is not enough memory to complete this function!  Press any key... ");
}

int report_too_long() {
    return show_message(" A line cannot be longer than " + std::to_string(longest_line) +
                        " bytes.  Press any key... ");
}
