// The terminal backend's state and the work of its parts, shared by the
// files that make it up: terminal.cpp (taking the terminal and giving it
// back), input.cpp (reading and decoding keys), signals.cpp (signals and
// suspend) and paint.cpp (bringing the terminal up to date with the cells).
// Only these files include curses.
#pragma once

#include "console/console.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include <termios.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace console::term {

// How long the bytes of one escape sequence may lag behind its Esc.
constexpr int escape_delay_ms = 25;
// Bracketed paste: the terminal marks pasted text, so it is not taken for keys.
constexpr char paste_on[] = "\x1b[?2004h";
constexpr char paste_off[] = "\x1b[?2004l";
// Mouse reporting: presses and releases (1000), motion while a button is
// held (1002), in the SGR form (1006), whose column and row are decimal
// numbers with no limit and whose release names its button.
constexpr char mouse_on_bytes[] = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr char mouse_off_bytes[] = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";
constexpr int signal_count = 10; // the signals the editor handles
// PC colour numbers 0..7 in curses colour numbers.
constexpr short curses_colour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// What a signal handler notes, to be acted on between keys: a handler may
// touch nothing else. At file level because a handler is reached with the
// signal's number only.
struct SignalsCame {
    volatile std::sig_atomic_t terminate = 0; // the termination signal not yet acted on
    volatile std::sig_atomic_t stop = 0;      // SIGTSTP: give the terminal back and stop
    volatile std::sig_atomic_t resume = 0;    // SIGCONT: take the terminal again
    volatile std::sig_atomic_t resize = 0;    // SIGWINCH: the terminal changed size
};
extern SignalsCame signals_came;

// Cells row by row, each row kept at a place of its own: moving rows up or
// down moves their places, not their cells.
struct Rows {
    std::vector<Cell> cells;
    std::vector<int> place; // place[y]: the row of `cells` that holds row y
};

// Whole rows the cell screen moved up or down since the last flush (1-based).
struct RowMove {
    int top, bottom, dest_top;
};

// A capability with numbers of the common form ESC [ n ; m <letter> (one
// or two numbers, 1-based when it says %i) is formatted by the painter; any
// other form is left to terminfo's own formatter.
struct Parameterised {
    std::string cap;
    bool plain = false;     // of the common form
    bool one_based = false; // the numbers are given one more than asked
    bool two = false;       // it takes two numbers
    char letter = 0;        // the final byte of the common form
};

// What the painter knows of the terminal's capabilities.
struct Painting {
    bool on = false;          // the cells are painted here, not by curses
    bool colour = false;      // attributes show as colours
    bool bce = false;         // clearing fills with the current background
    bool skip_corner = false; // writing the bottom-right cell would scroll
    std::string el, ind, ri, sgr0, bold, blink, rev, clear, cr;
    bool backspace = false; // a backspace moves the cursor one column left
    bool line_feed = false; // a line feed moves the cursor one row down, in its column
    Parameterised cup, csr, cuf, cub, hpa, vpa;
    Parameterised ich; // inserts blanks at the cursor, moving the rest of the row right
    std::array<std::string, 16> fg;
    std::array<std::string, 8> bg;
    // The numbers of each colour's ESC [ ... m, empty when it has another
    // form: a change of both colours then goes out as one sequence.
    std::array<std::string, 16> fg_numbers;
    std::array<std::string, 8> bg_numbers;
};

// The ways to move the cursor along a row.
enum class Along { stay, rewrite, count, column, backspaces, return_and_rewrite };

// The terminal the editor runs in, and all it keeps of it.
struct Terminal {
    // ---- taken and given back (terminal.cpp) ----
    SCREEN* screen = nullptr;     // the curses screen while the terminal is ours
    bool is_active = false;       // start() succeeded and stop() has not run
    struct termios saved_termios; // the terminal's mode before start()
    bool utf8 = false;            // the locale's codeset is UTF-8
    bool mouse_on = false;        // the terminal was asked for mouse reports
    bool too_small = false;       // the terminal cannot hold the editor: only a notice shows
    bool line_feed_only = false;  // the driver writes a line feed as it is, no carriage return
    bool exit_hook = false;       // stop() runs at exit
    std::string clear_bytes;      // the terminal's clear-screen string, for after leaving
    char reset_bytes[256];        // written by the crash handler: attributes, cursor, screen
    size_t reset_length = 0;
    // Appearance of each attribute byte under curses, worked out at start.
    std::array<attr_t, 256> attrs_of{};
    std::array<short, 256> pair_of{};

    bool start();
    void stop();
    void setup_colours();
    void append_reset(const char* capability);
    void show_too_small();
    bool follow_terminal_size();
    void resized();
    void take_terminal_size();
    void terminal_modes(bool on);
    void set_modes();

    // ---- signals (signals.cpp) ----
    sigset_t wait_mask;  // the signal mask in the key wait
    sigset_t start_mask; // the signal mask before start()
    struct sigaction old_actions[signal_count];

    void install_signals();
    void restore_signals();
    // Acts on the signals that came: dies by a termination signal, stops
    // and takes the terminal again, follows a new size.
    void act_on_signals();
    [[noreturn]] void die_by_signal(int sig);
    void suspend();
    void resume();

    // ---- input (input.cpp) ----
    // The terminal's own key sequences as terminfo lists them, sorted, each
    // with the PC key it decodes to.
    std::vector<std::pair<std::string, int>> key_strings;
    int pending_scan = -1;  // scan code owed after a returned 0
    int pushed_back = -1;   // an input byte read ahead by the escape parser
    std::string utf8_bytes; // bytes of a typed character still owed
    std::string paste_text; // the text of the paste read last
    std::string input;      // bytes read from the terminal in one go, decoded from input_at on
    size_t input_at = 0;
    // When input last came, if it was a key or two (see input_waiting).
    bool input_came_small = false;
    std::chrono::steady_clock::time_point input_came;

    void learn_key_strings();
    void forget_input();
    bool fill_input(int timeout_ms);
    int next_input(int timeout_ms);
    int peek_input(int timeout_ms);
    int read_paste();
    void skip_old_mouse_report();
    int decode_report_or_key(const std::string& seq);
    int listed_key(std::string_view seq, bool& longer) const;
    int read_escape_sequence();
    int read_utf8(int lead);
    int next_key();
    bool input_waiting();
    bool wait_input(int timeout_ms);
    int read_key();

    // ---- painting (paint.cpp) ----
    Rows shadow;             // the cells as last handed over, or as the terminal shows them
    bool repaint_all = true; // the next flush rewrites every cell
    std::vector<char> stale; // per row: the terminal's row no longer matches its shadow
    // Whole rows the cell screen moved since the last flush, in order. The
    // flush makes the same moves on the terminal and the shadow, so that
    // only the rows whose cells differ afterwards are drawn again.
    std::vector<RowMove> row_moves;
    std::vector<cchar_t> curses_row; // a row as curses is given it
    Painting paint;
    std::string out;              // the bytes of the update being made
    int term_attr = -1;           // the attribute the terminal draws in; -1: not known
    int term_x = -1, term_y = -1; // the terminal's cursor (0-based); -1: not known
    std::vector<Cell> look;  // the row being painted, each cell in the attribute it is written in
    std::vector<char> alike; // per cell of the row being painted: the terminal shows its look
    int plain_end = 0;       // the cells of the row being painted before this one go out as bytes
    bool row_shows_wide = false; // the terminal may show the right half of a wide character in it

    void flush();
    void rows_moved(int top, int bottom, int dest_top);
    bool terminal_char(char32_t c, int cells, wchar_t& shown) const;
    bool terminal_mark(char32_t m) const;
    void shift_shadow(int top, int bottom, int shift);
    void scroll_rows(int top, int bottom, int shift);
    void apply_row_moves();
    void draw_row(int y, int width);
    void learn_painting();
    int modes_of(int a) const;
    void put_attr(unsigned char a);
    bool insert_cells(int y, int first, int width, const Cell* row, Cell* shown);
    bool rewritable(int y, int from, int to);
    void rewrite(int y, int from, int to);
    Along along_row(int from, int x, int y, size_t& cost);
    void put_along(Along how, int from, int x, int y);
    void move_to(int x, int y);
    bool goes_as_byte(const Cell* row, int x, int end) const;
    int put_cell(const Cell* row, Cell* shown, int x, int y, int width);
    int put_plain_run(const Cell* row, Cell* shown, int x, int y, int to, int width);
    void paint_row(int y, int from, int to, int width, bool unknown);
    void paint_scroll(int top, int bottom, int shift);
    void write_out();
    void paint_done();
    void paint_band(int from, int to, int width, int height);
    void paint_flush(int width, int height);
};

// The terminal, held by the console (console.h); made by start().
inline Terminal& tty() {
    return *con.tty;
}

// A terminfo string capability, or null when the terminal has none.
const char* terminfo_string(const char* name);
// Writes n bytes straight to the terminal, past curses's buffer; a failed
// write drops the rest.
void write_bytes(const char* bytes, size_t n);
// True when the terminal's input has gone for good (hung up or closed).
bool input_gone();

} // namespace console::term
