// The cell screen and the console operations on it, plus the in-memory
// backend's key queue. The terminal backend only mirrors these cells.
#include "console/console.h"

#include "console/glyphs.h"
#include "console/terminal.h"
#include "console/utf8.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace console {

// The functions below share this one object. Window-relative cursor positions become screen
// positions by adding the frame's left or top and subtracting 1, and cells are then reached
// through cell_at, which also notes the row as changed. Input comes from the terminal while
// term::active() holds, otherwise from con.script.
Console con;

namespace {

bool on_screen(int x, int y) {
    return x >= 1 && x <= con.width && y >= 1 && y <= con.height;
}

// The entries above this one are kept out of the table: the terminal marks
// its cleared cells with the last.
constexpr size_t max_mark_runs = 0xFFFE;

} // namespace

// Equal runs share one entry: the marks are cut to max_marks first, so two runs that differ only
// after the 32nd mark get the same number. A new entry's number is the table's size before it is
// added; with only the empty entry 0 present, the first real run becomes 1.
std::uint16_t mark_entry(std::u32string_view marks) {
    marks = marks.substr(0, max_marks);
    if (marks.empty()) return 0;
    if (auto it = con.mark_index.find(marks); it != con.mark_index.end()) return it->second;
    // Tested after the lookup, so a run already in the table keeps its entry even when the table
    // is full.
    if (con.mark_runs.size() >= max_mark_runs) return 0;
    const auto entry = static_cast<std::uint16_t>(con.mark_runs.size());
    con.mark_runs.emplace_back(marks);
    con.mark_index.emplace(marks, entry);
    return entry;
}

std::u32string_view marks_of(const Cell& cell) {
    // An entry beyond the table reads as no marks instead of indexing past its end.
    return cell.marks < con.mark_runs.size() ? std::u32string_view(con.mark_runs[cell.marks])
                                             : std::u32string_view();
}

int cols() {
    return con.width;
}
int rows() {
    return con.height;
}
// The row counts as changed even if the caller only reads, because the returned reference can be
// written through. There is no range check: x and y must be on the screen. With 80 columns, x 3
// and y 2 give index 82. A resize invalidates the reference.
Cell& cell_at(int x, int y) {
    con.changed_rows[static_cast<size_t>(y - 1)] = 1;
    return con.cells[(y - 1) * con.width + (x - 1)];
}

void window(int left, int top, int right, int bottom) {
    left = std::max(left, 1);
    top = std::max(top, 1);
    right = std::min(right, con.width);
    bottom = std::min(bottom, con.height);
    // A rectangle wholly off the screen leaves the old window and cursor in place. One partly off
    // is clipped: columns 70 to 90 on an 80-column screen become 70 to 80.
    if (left > right || top > bottom) return;
    Frame& f = con.frame;
    f.left = left;
    f.top = top;
    f.right = right;
    f.bottom = bottom;
    f.x = 1;
    f.y = 1;
}

void clrscr() {
    Frame& f = con.frame;
    for (int y = f.top; y <= f.bottom; y++)
        fill_cells(&cell_at(f.left, y), f.right - f.left + 1, make_cell(U' ', f.attr));
    f.x = 1;
    f.y = 1;
}

void clreol() {
    const Frame& f = con.frame;
    int y = f.top + f.y - 1;
    if (y > f.bottom) return;
    const int from = f.left + f.x - 1;
    if (from <= f.right) fill_cells(&cell_at(from, y), f.right - from + 1, make_cell(U' ', f.attr));
}

void textattr(int a) {
    con.frame.attr = static_cast<unsigned char>(a);
}
void textcolor(int fg) {
    unsigned char& attr = con.frame.attr;
    // Only the low four bits change: 0x1F with colour 4 becomes 0x14.
    attr = static_cast<unsigned char>((attr & 0xF0) | (fg & 0x0F));
}
void textbackground(int bg) {
    unsigned char& attr = con.frame.attr;
    // The colour goes to the high four bits, so 8 and above also set the blink bit: 0x07 with 9
    // becomes 0x97.
    attr = static_cast<unsigned char>((attr & 0x0F) | ((bg & 0x0F) << 4));
}
int get_attr() {
    return con.frame.attr;
}

void gotoxy(int x, int y) {
    Frame& f = con.frame;
    if (x < 1 || y < 1 || x > f.right - f.left + 1 || y > f.bottom - f.top + 1) return;
    f.x = x;
    f.y = y;
}

int wherex() {
    return con.frame.x;
}
int wherey() {
    return con.frame.y;
}
int cursor_column() {
    return con.frame.left + con.frame.x - 1;
}
int cursor_row() {
    return con.frame.top + con.frame.y - 1;
}

Frame frame() {
    return con.frame;
}

// Nothing is clipped here, so the frame must fit the present screen size; one saved before a
// resize may not.
void set_frame(const Frame& f) {
    con.frame = f;
}

void putch(int c) {
    Frame& f = con.frame;
    int x = f.left + f.x - 1;
    int y = f.top + f.y - 1;
    if (x <= f.right && y <= f.bottom)
        cell_at(x, y) = Cell{cell_glyph(static_cast<unsigned char>(c), true), f.attr};
    // The cursor advances along the row and wraps to the next row of the
    // window, as a console does; it never leaves the window.
    if (x < f.right) {
        // In the window's bottom right cell neither branch applies: the cursor stays there and the
        // next character overwrites it, without scrolling.
        f.x++;
    } else if (y < f.bottom) {
        f.x = 1;
        f.y++;
    }
}

int cprintf(const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0) return n;
    // vsnprintf returns the length the full text would have had, so longer output is cut to the
    // 511 bytes that buf holds.
    n = std::min(n, static_cast<int>(sizeof buf) - 1);
    for (int i = 0; i < n; i++)
        putch(static_cast<unsigned char>(buf[i]));
    return n;
}

void puttext(int left, int top, int right, int bottom, const Cell* src) {
    int w = right - left + 1;
    if (w <= 0) return;
    // Each row copies the part of it that lies on the screen.
    int from = std::max(left, 1), to = std::min(right, con.width);
    // src advances by the full width w even for rows that are dropped, which keeps source and
    // target rows in step. With left -1 and right 3, from is 1, so each row skips two source cells
    // and copies three.
    for (int y = top; y <= bottom; y++, src += w)
        if (y >= 1 && y <= con.height && from <= to)
            std::copy_n(src + (from - left), to - from + 1, &cell_at(from, y));
}

void movetext(int left, int top, int right, int bottom, int dest_left, int dest_top) {
    int w = right - left + 1;
    int h = bottom - top + 1;
    if (w <= 0 || h <= 0) return;
    const bool whole_rows = left == 1 && right >= con.width && dest_left == 1;
    if (whole_rows && top >= 1 && bottom <= con.height && dest_top >= 1 &&
        dest_top + h - 1 <= con.height) {
        const auto row_at = [](int y) {
            return con.cells.begin() + static_cast<ptrdiff_t>(y - 1) * con.width;
        };
        // Whether a row changed goes with it.
        const auto changed_at = [](int y) { return con.changed_rows.begin() + (y - 1); };
        // The direction of copying protects overlapping rows. Moving rows 2 to 5 down to 3 must
        // write row 6 first, or row 3 would be overwritten before it is read.
        if (dest_top < top) {
            std::copy(row_at(top), row_at(bottom + 1), row_at(dest_top));
            std::copy(changed_at(top), changed_at(bottom + 1), changed_at(dest_top));
        } else {
            std::copy_backward(row_at(top), row_at(bottom + 1), row_at(dest_top + h));
            std::copy_backward(changed_at(top), changed_at(bottom + 1), changed_at(dest_top + h));
        }
        if (term::active()) term::rows_moved(top, bottom, dest_top);
        return;
    }
    // The whole rectangle is read before any cell is written, so overlap does no harm here. Source
    // positions off the screen arrive as default blank cells.
    std::vector<Cell>& copy = con.moved;
    copy.clear();
    for (int y = top; y <= bottom; y++)
        for (int x = left; x <= right; x++)
            copy.push_back(on_screen(x, y) ? cell_at(x, y) : Cell{});
    size_t i = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++, i++)
            if (on_screen(dest_left + x, dest_top + y))
                cell_at(dest_left + x, dest_top + y) = copy[i];
    if (whole_rows && term::active()) term::rows_moved(top, bottom, dest_top);
}

void show_if_idle() {
    if (term::active()) {
        if (!term::input_waiting()) {
            if (con.idle_hook) con.idle_hook();
            term::flush();
        }
    } else if (con.script.empty() && con.idle_hook) {
        con.idle_hook();
    }
}

int getch() {
    while (term::active()) {
        // Keys that have arrived are all applied before the next draw.
        show_if_idle();
        // A negative result is no key; the loop then tests term::active() again, and falls through
        // to the script once the terminal is no longer active.
        if (const int key = term::read_key(); key >= 0) return key;
    }
    for (;;) {
        if (con.script.empty()) {
            // The idle hook runs before the throw, so whatever it draws is in the cells when the
            // caller catches KeysExhausted.
            show_if_idle();
            throw KeysExhausted();
        }
        Scripted k = con.script.front();
        con.script.pop_front();
        if (k.key >= 0) return k.key;
        if (k.key == scripted_mouse) {
            con.last_mouse = k.mouse;
            // The scan code goes to the front of the queue, so the next call returns it ahead of
            // keys queued earlier.
            con.script.push_front({mouse_scan});
            return 0;
        }
        // A size change yields no key: the loop goes on to the next entry. The hook runs
        // afterwards and so sees the new size.
        resize(k.w, k.h);
        if (con.resize_hook) con.resize_hook();
    }
}

bool key_waiting() {
    if (term::active()) return term::input_waiting();
    return !con.script.empty();
}

bool wait_key(int timeout_ms) {
    show_if_idle();
    if (term::active()) return term::wait_input(timeout_ms);
    if (con.script.empty()) throw KeysExhausted();
    return true;
}

void bell() {
    con.bells_rung++;
    if (term::active()) term::bell();
}

void flush() {
    if (term::active()) term::flush();
}

void resize(int w, int h) {
    con.width = std::clamp(w, 1, max_cols);
    con.height = std::clamp(h, 1, max_rows);
    con.cells.assign(static_cast<size_t>(con.width) * con.height, Cell{});
    con.changed_rows.assign(static_cast<size_t>(con.height), 1);
    // Only the attribute survives from the old frame.
    con.frame = Frame{1, 1, con.width, con.height, 1, 1, con.frame.attr};
}

void use_memory(int w, int h) {
    resize(w, h);
    // Set after resize, which would otherwise carry the previous attribute over.
    con.frame.attr = 0x07;
    con.columns_first = 0;
    // Entry 0 must exist as the empty run. Resetting the table is sound because resize has already
    // blanked the cells that referred to old entries.
    con.mark_runs.assign(1, std::u32string());
    con.mark_index.clear();
    con.script.clear();
    con.pastes.clear();
    con.bells_rung = 0;
    con.last_mouse = MouseEvent{};
}

void push_keys(std::initializer_list<int> keys) {
    for (int k : keys)
        con.script.push_back({k});
}

// Bytes are taken as unsigned, so 0xFF queues as 255 and not as -1, which getch would read as
// scripted_resize.
void push_text(std::string_view text) {
    for (unsigned char c : text)
        con.script.push_back({c});
}

// Keys and texts sit in separate queues matched only by order, so each paste_scan read needs one
// take_paste call to keep later pastes aligned.
void push_paste(std::string_view text) {
    con.script.push_back({0});
    con.script.push_back({paste_scan});
    con.pastes.emplace_back(text);
}

std::string take_paste() {
    if (term::active()) return term::take_paste();
    if (con.pastes.empty()) return {};
    std::string text = std::move(con.pastes.front());
    con.pastes.pop_front();
    return text;
}

void push_resize(int w, int h) {
    con.script.push_back({scripted_resize, w, h});
}

void push_mouse(MouseEvent event) {
    con.script.push_back({scripted_mouse, 0, 0, event});
}

// Counts queue entries, not getch calls: a paste adds two, a mouse report or a resize one.
int keys_pending() {
    return static_cast<int>(con.script.size());
}

bool start_terminal() {
    return term::start();
}
void end_terminal() {
    term::stop();
}
bool takes_utf8() {
    return !term::active() || term::takes_utf8();
}
void clear_terminal_screen() {
    term::clear_normal_screen();
}

std::string cell_text(const Cell& cell) {
    std::string s;
    // The left cell already gave the wide character, and wide_right is no code point to encode.
    if (cell.ch == wide_right) return s;
    append_utf8(s, cell.ch);
    for (char32_t m : marks_of(cell))
        append_utf8(s, m);
    return s;
}

std::string row_text(int y) {
    std::string s;
    for (int x = 1; x <= con.width; x++)
        s += cell_text(cell_at(x, y));
    return s;
}

} // namespace console
