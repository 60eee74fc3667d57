// Behaviour-test support: the editor on the in-memory console, driven by
// scripted keys.
#pragma once

#include "console/console.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace testing_support {

// Key codes as the console delivers them.
enum Key : int {
    ESC = 27,
    ENTER = 13,
    BACKSPACE = 8,
    TAB = 9,
};
constexpr int ctrl(char c) {
    return c & 0x1f;
}
// Scan codes of extended keys (each sent as 0 followed by the code).
enum Scan : int {
    ALT_X = 45,
    F1 = 59,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    HOME = 71,
    UP = 72,
    PGUP = 73,
    LEFT = 75,
    RIGHT = 77,
    END = 79,
    DOWN = 80,
    PGDN = 81,
    INS = 82,
    DEL = 83,
    ALT_F5 = 108,
    CTRL_LEFT = 115,
    CTRL_RIGHT = 116,
    CTRL_END = 117,
    CTRL_PGDN = 118,
    CTRL_HOME = 119,
    CTRL_PGUP = 132,
};

// A fresh editor state: memory console of the given size, every module at
// its start values, end_program throwing instead of exiting.
void reset(int width = console::screen_cols, int height = console::screen_rows);

// A file in a per-test temporary directory holding `content`; returns its path.
std::string temp_path(const std::string& leaf);
std::string write_temp(const std::string& leaf, const std::string& content);
std::string read_file(const std::string& path);

// Starts the editor on a file holding `content` (as start-up does), with the
// analysis of the whole document done. Any keys already queued answer
// start-up's notices.
void open_text(const std::string& content, const std::string& leaf = "doc.lsp");
void open_path(const char* path);
// What start-up leaves to the command loop, done: the analysis of the rest
// of the document.
void finish_start_up();

// Queues the keys (an extended key as 0 then its scan code) and runs the
// command loop until the script is used up.
void run_keys(std::initializer_list<int> keys);
void run_text(const std::string& text);
// Runs keys that are expected to end the program; returns how it ended.
struct Ending {
    bool ended = false;
    int status = -1;
    std::string output;
};
Ending run_to_exit(std::initializer_list<int> keys);

std::string row(int y);                    // text of screen row y, in UTF-8
std::string row_span(int y, int x, int n); // the n cells from column x, in UTF-8
unsigned char attr_at(int x, int y);
char32_t ch_at(int x, int y);

// What the text columns of a row show for a line of printable ASCII with the
// window at left_col: its characters from there, blanks after its end, and
// the markers where the window cuts it.
std::string ascii_view(const std::string& line);

// Puts the cursor on window row `row` at character index `index`.
void cursor_at(int row, int32_t index);
// A document of n lines "(l1)", "(l2)", ...: code that leaves the depth
// alone. With every_third, every third line is that text instead.
std::string numbered(int n, const char* every_third = nullptr);

// The text of the document, lines joined with '\n'.
std::string document_text();

// Checks that the lines are whole (list_fault: line_count, numbers and links,
// text NUL-terminated at its length, blocks of len + 1 bytes, the row table
// in 1..line_count). Reports failures through gtest.
void check_list();

} // namespace testing_support

namespace testing_support {

// The screen as it stood when a scripted run ran out of keys in the middle
// of a message, question or prompt.
struct Stopped {
    bool ran_out = false;             // the keys ran out before `run` returned
    std::vector<std::string> rows;    // rows[y - 1]: text of screen row y
    std::vector<unsigned char> attrs; // attributes of the last row's cells
    int cursor_x = 0, cursor_y = 0;   // absolute cursor position
};
// Queues keys, calls run and catches the end of the script; the message
// line is then handed back (one more key) so no test leaves it lent out.
Stopped stop_when_keys_run_out(std::initializer_list<int> keys, const std::function<void()>& run);

} // namespace testing_support
