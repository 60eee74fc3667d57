// The text console: a grid of cells that is the single truth of what the
// screen shows, and the keyboard. Every other module draws and reads keys
// through these operations only. Two backends sit behind them: an in-memory
// one with a scripted key queue (tests) and the terminal (ncursesw).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace console {

// Size of the screen the editor was laid out for; the cell screen follows
// the terminal's size within these limits.
constexpr int screen_cols = 80;
constexpr int screen_rows = 25;
constexpr int min_cols = 20; // narrower than this the editor only says what it needs
constexpr int min_rows = 3;  // status line, one text row, mode line
constexpr int max_cols = 1024;
constexpr int max_rows = 1024;

// One screen cell: the character the user sees there (a code point, never a
// control code), a PC attribute byte (background * 16 + foreground, bit 7
// blinks), and the combining marks drawn with the character, as their
// entry in mark_runs (0: none). A wide character fills its cell and the
// next, which holds wide_right. Eight bytes with no padding, so a screen of
// them is copied quickly, and two compare as one 64-bit number.
struct Cell {
    char32_t ch = U' ';
    unsigned char attr = 0x07;
    unsigned char spare = 0; // always 0
    std::uint16_t marks = 0;
    friend bool operator==(const Cell& a, const Cell& b) {
        return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
    }
};
static_assert(sizeof(Cell) == 8);

// The cell of a character in an attribute, with no marks, made whole: it is
// stored as one 64-bit number, not field by field.
inline Cell make_cell(char32_t ch, unsigned char attr) {
    if constexpr (std::endian::native == std::endian::little)
        return std::bit_cast<Cell>(std::uint64_t{ch} | std::uint64_t{attr} << 32);
    else
        return Cell{ch, attr};
}

// n cells from `at` become the cell c.
inline void fill_cells(Cell* at, std::ptrdiff_t n, Cell c) {
    const auto bits = std::bit_cast<std::uint64_t>(c);
    for (std::ptrdiff_t i = 0; i < n; i++)
        std::memcpy(static_cast<void*>(at + i), &bits, sizeof bits);
}

// The combining marks kept on one character, more than a terminal keeps:
// those after them are not drawn.
constexpr std::size_t max_marks = 32;
// The entry in mark_runs for a character's marks (the first max_marks of
// them), made when first asked for; 0 for none, and when the table is full
// (the marks then are not drawn).
std::uint16_t mark_entry(std::u32string_view marks);
// The cell's combining marks, valid until an entry is next made.
std::u32string_view marks_of(const Cell& cell);
constexpr char32_t wide_right = 0x110000; // beyond Unicode: the right half of a wide character

int cols();                  // width of the cell screen
int rows();                  // height of the cell screen
Cell& cell_at(int x, int y); // 1-based screen column and row

// Current window (1-based, inclusive screen coordinates); the cursor is
// relative to it.
void window(int left, int top, int right, int bottom);
void clrscr(); // blank the window in the current attribute, cursor to its top left
void clreol(); // blank from the cursor to the window's right edge; the cursor stays
void textattr(int attr);
void textcolor(int fg);
void textbackground(int bg);
int get_attr();
void gotoxy(int x, int y); // window-relative; outside the window: ignored
int wherex();              // window-relative cursor column
int wherey();              // window-relative cursor row
int cursor_column();       // the cursor's absolute screen column
int cursor_row();          // the cursor's absolute screen row
// The current window, the cursor in it and the current attribute, to be
// put back as they were.
struct Frame {
    int left = 1, top = 1, right = screen_cols, bottom = screen_rows;
    int x = 1, y = 1;
    unsigned char attr = 0x07;
};
Frame frame();
void set_frame(const Frame& f);
void putch(int c); // byte c's glyph at the cursor in the current attribute, then advance
int cprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Copies (right - left + 1) * (bottom - top + 1) cells to the rectangle, in
// absolute screen coordinates; parts that fall off the screen are dropped.
void puttext(int left, int top, int right, int bottom, const Cell* src);
// Moves a rectangle of cells; source and target may overlap.
void movetext(int left, int top, int right, int bottom, int dest_left, int dest_top);

// Gives the cell screen a new size (clamped to the limits above). The cells
// are blanked and the window becomes the whole screen; whoever draws must
// draw everything again.
void resize(int width, int height);
// Waits for a key: a character key gives 1..255; an extended key gives 0 and
// its PC scan code on the next call. A character outside ASCII typed in a
// UTF-8 terminal arrives as the bytes of its UTF-8 sequence, one a call, all
// of them at once; a paste arrives as the extended key paste_scan. The
// terminal is brought up to date with the cells first, unless more input is
// already waiting: keys that arrive faster than they can be drawn are all
// applied before the next draw.
int getch();
// When no input waits, draws what was left undrawn (the idle hook) and brings
// the terminal up to date, as getch does before it waits; the command loop
// calls it before work done while no key waits, so a key's result shows
// first. Nothing happens while input waits.
void show_if_idle();
// True when a key has arrived that getch would return at once (memory
// backend: when scripted keys are queued).
bool key_waiting();
// Draws what is undrawn (show_if_idle) and waits up to timeout_ms for input;
// true when getch has something to act on at once: a key, a signal, the
// end of the input. Memory backend: true when scripted keys are queued;
// when they have run out it throws KeysExhausted, as getch does.
bool wait_key(int timeout_ms);
// The scan code of a paste (no key of the PC has it); take_paste gives its text.
constexpr int paste_scan = 250;
// The text of the paste just read as paste_scan, exactly as the terminal sent
// it; empty once taken.
std::string take_paste();
// Rings the terminal bell (the BEL the editor writes before questions).
void bell();
// Hands changed cells to the terminal (the terminal backend does it before
// every key read as well).
void flush();

// ---- backends ----

// Makes the console a fresh memory console: a blank width x height screen
// with the whole screen as window, an empty key queue, no bells rung and no
// marks. Each test starts with it. What the program above set for the
// console to do (the hooks, mouse_reports) stays.
void use_memory(int width = screen_cols, int height = screen_rows);
// Queues keys for the memory backend, each as getch will return it (extended
// keys as 0 followed by the scan code).
void push_keys(std::initializer_list<int> keys);
void push_text(std::string_view text);
// Queues a paste of the text (read as 0, paste_scan).
void push_paste(std::string_view text);
// Queues a change of the screen's size, taken when getch reaches it: the
// cells are resized and the resize hook runs, as after a terminal's resize.
void push_resize(int width, int height);
int keys_pending();
// Thrown by getch when the memory backend runs out of scripted keys, so a
// test can run the command loop until its script ends.
struct KeysExhausted : std::exception {
    const char* what() const noexcept override { return "scripted keys exhausted"; }
};

// ---- the mouse ----

// One mouse report: a press, a motion while a button is held, a release or
// a turn of the wheel, at a 1-based screen column and row.
enum class MouseKind { press, drag, release, wheel_up, wheel_down };
struct MouseEvent {
    MouseKind kind = MouseKind::press;
    int button = 0; // 0 left, 1 middle, 2 right (for a release: as reported, often unknown)
    int x = 1, y = 1;
    bool operator==(const MouseEvent&) const = default;
};
// A mouse report reads as an extended key: getch gives 0, then mouse_scan,
// a scan code no PC key has; the console's last_mouse then holds the report.
constexpr int mouse_scan = 240;
// Queues a mouse report for the memory backend (read as 0, mouse_scan).
void push_mouse(MouseEvent event);

// Takes over the terminal (raw mode, keypad, colours). Returns false when it
// cannot; nothing is changed then.
bool start_terminal();
// Gives the terminal back in its normal mode. Safe to call more than once and
// when the terminal was never started.
void end_terminal();
// True when what the terminal shows is UTF-8 (always on the memory backend):
// then the cells' characters outside ASCII show as themselves, else as '?'.
bool takes_utf8();
// After end_terminal: clears the terminal's normal screen and homes the
// cursor, so what is written next stands at its top left.
void clear_terminal_screen();

// Text of row y (1-based) in UTF-8, one character a cell (marks with their
// character, nothing for the right half of a wide one); for tests.
std::string row_text(int y);
// The UTF-8 bytes of one cell's character and marks.
std::string cell_text(const Cell& cell);

// ---- the console's state ----

namespace term {
struct Terminal;
}

// The widths of the Basic Multilingual Plane's code points, remembered as
// they are first met (see utf8.h); kept apart per character type.
struct Widths {
    // The cells the C library gives each code (wcwidth); valid when `ready`.
    signed char code[0x10000];
    bool ready = false;
    // The cells of each code as text_width gives them, plus 2; 0 until met.
    signed char text[0x10000] = {};
};

// Where each run of marks lies in the console's mark_runs.
struct MarksHash {
    using is_transparent = void;
    std::size_t operator()(std::u32string_view marks) const {
        return std::hash<std::u32string_view>{}(marks);
    }
};

// A key of the memory backend's script, a change of the screen's size to
// w x h (key scripted_resize), or a mouse report (key scripted_mouse).
constexpr int scripted_resize = -1;
constexpr int scripted_mouse = -2;
struct Scripted {
    int key;
    int w = 0, h = 0;
    MouseEvent mouse{};
};

// Everything the console keeps: the cell screen, the memory backend's
// script, what the program above it has it call, and the terminal.
struct Console {
    // ---- the cell screen ----
    // The screen's cells, row-major, cols() * rows() of them. Changed only
    // by the operations above.
    std::vector<Cell> cells = std::vector<Cell>(screen_cols * screen_rows);
    // Per screen row (from 0): its cells may have changed since the terminal
    // last showed them. Set by the operations above, cleared by the terminal.
    std::vector<unsigned char> changed_rows = std::vector<unsigned char>(screen_rows, 1);
    // The first this many columns of every row go to the terminal before the
    // rest of the rows (0: each row whole, one after another).
    int columns_first = 0;
    int width = screen_cols;
    int height = screen_rows;
    Frame frame; // the window, the cursor in it (window-relative), the attribute
    // Every run of combining marks a cell has held since start; entry 0 is none.
    std::vector<std::u32string> mark_runs = std::vector<std::u32string>(1);
    std::unordered_map<std::u32string, std::uint16_t, MarksHash, std::equal_to<>> mark_index;
    std::vector<Cell> moved; // movetext's copy of a rectangle that is not whole rows

    // ---- the memory backend ----
    std::deque<Scripted> script;
    std::deque<std::string> pastes; // texts of the scripted pastes
    int bells_rung = 0;             // bells rung since use_memory
    // 1: lines are read as UTF-8 (the terminal takes UTF-8); 0: every byte
    // is one character of its own. Set by start-up from the terminal.
    int text_utf8 = 1;

    // ---- what the program above the console has it do ----
    // Called after the terminal changed size and the cell screen followed
    // it. While it is empty the cells keep their size and the terminal
    // shows what fits. Set it before start_terminal.
    std::function<void()> resize_hook;
    // Called by getch when no input waits, before the terminal is brought
    // up to date (memory backend: when the scripted keys have run out):
    // what was left undrawn while keys came is drawn then.
    std::function<void()> idle_hook;
    // Called when SIGTERM, SIGHUP or SIGINT has arrived, from the next key
    // read (not from the signal handler), with the terminal still in raw
    // mode. It is expected not to return; when it is empty, or returns, the
    // terminal is restored and the program dies by the signal.
    std::function<void(int sig)> terminate_hook;
    MouseEvent last_mouse; // set by getch just before it gives mouse_scan
    // 1: start_terminal asks the terminal for mouse reports; set before it
    // (the editor sets it unless --no-mouse).
    int mouse_reports = 0;

    // ---- the character type's widths ----
    Widths widths;

    // ---- the terminal (tty.h), made by the first start_terminal ----
    std::unique_ptr<term::Terminal> tty;

    // Made and freed in terminal.cpp, where the terminal is a whole type.
    Console();
    ~Console();
};

// The one console: the program has one screen and one keyboard, as it has
// one standard input and output, and the crash handler, reached with the
// signal's number only, writes the terminal's reset bytes from it.
extern Console con;

} // namespace console
