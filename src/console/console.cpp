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
#include <deque>
#include <unordered_map>

namespace console {

std::vector<Cell> cells(screen_cols* screen_rows);
std::vector<unsigned char> changed_rows(screen_rows, 1);
std::vector<std::u32string> mark_runs(1);
int columns_first = 0;
int bells_rung = 0;
void (*resize_hook)() = nullptr;
void (*idle_hook)() = nullptr;
MouseEvent last_mouse;
int mouse_reports = 0;

namespace {

int width = screen_cols;
int height = screen_rows;
int win_left = 1, win_top = 1, win_right = screen_cols, win_bottom = screen_rows;
int cur_x = 1, cur_y = 1; // window-relative
unsigned char attr = 0x07;
// A scripted key, a change of the screen's size to w x h (key resize), or
// a mouse report (key mouse).
constexpr int scripted_resize = -1;
constexpr int scripted_mouse = -2;
struct Scripted {
    int key;
    int w = 0, h = 0;
    MouseEvent mouse{};
};
std::deque<Scripted> key_queue;
std::deque<std::string> paste_queue; // texts of the scripted pastes

bool on_screen(int x, int y) {
    return x >= 1 && x <= width && y >= 1 && y <= height;
}

// Where each run of marks lies in mark_runs.
struct MarksHash {
    using is_transparent = void;
    size_t operator()(std::u32string_view marks) const {
        return std::hash<std::u32string_view>{}(marks);
    }
};
std::unordered_map<std::u32string, std::uint16_t, MarksHash, std::equal_to<>> mark_index;
// The entries above this one are kept out of the table: the terminal marks
// its cleared cells with the last.
constexpr size_t max_mark_runs = 0xFFFE;
} // namespace

std::uint16_t mark_entry(std::u32string_view marks) {
    marks = marks.substr(0, max_marks);
    if (marks.empty()) return 0;
    if (auto it = mark_index.find(marks); it != mark_index.end()) return it->second;
    if (mark_runs.size() >= max_mark_runs) return 0;
    const auto entry = static_cast<std::uint16_t>(mark_runs.size());
    mark_runs.emplace_back(marks);
    mark_index.emplace(marks, entry);
    return entry;
}

std::u32string_view marks_of(const Cell& cell) {
    return cell.marks < mark_runs.size() ? std::u32string_view(mark_runs[cell.marks])
                                         : std::u32string_view();
}

int cols() {
    return width;
}
int rows() {
    return height;
}
Cell& cell_at(int x, int y) {
    changed_rows[static_cast<size_t>(y - 1)] = 1;
    return cells[(y - 1) * width + (x - 1)];
}

void window(int left, int top, int right, int bottom) {
    left = std::max(left, 1);
    top = std::max(top, 1);
    right = std::min(right, width);
    bottom = std::min(bottom, height);
    if (left > right || top > bottom) return;
    win_left = left;
    win_top = top;
    win_right = right;
    win_bottom = bottom;
    cur_x = 1;
    cur_y = 1;
}

void clrscr() {
    for (int y = win_top; y <= win_bottom; y++)
        fill_cells(&cell_at(win_left, y), win_right - win_left + 1, make_cell(U' ', attr));
    cur_x = 1;
    cur_y = 1;
}

void clreol() {
    int y = win_top + cur_y - 1;
    if (y > win_bottom) return;
    const int from = win_left + cur_x - 1;
    if (from <= win_right)
        fill_cells(&cell_at(from, y), win_right - from + 1, make_cell(U' ', attr));
}

void textattr(int a) {
    attr = static_cast<unsigned char>(a);
}
void textcolor(int fg) {
    attr = static_cast<unsigned char>((attr & 0xF0) | (fg & 0x0F));
}
void textbackground(int bg) {
    attr = static_cast<unsigned char>((attr & 0x0F) | ((bg & 0x0F) << 4));
}
int get_attr() {
    return attr;
}

void gotoxy(int x, int y) {
    if (x < 1 || y < 1 || x > win_right - win_left + 1 || y > win_bottom - win_top + 1) return;
    cur_x = x;
    cur_y = y;
}

int wherex() {
    return cur_x;
}
int wherey() {
    return cur_y;
}
int cursor_column() {
    return win_left + cur_x - 1;
}
int cursor_row() {
    return win_top + cur_y - 1;
}

Frame frame() {
    return {win_left, win_top, win_right, win_bottom, cur_x, cur_y, attr};
}

void set_frame(const Frame& f) {
    win_left = f.left;
    win_top = f.top;
    win_right = f.right;
    win_bottom = f.bottom;
    cur_x = f.x;
    cur_y = f.y;
    attr = f.attr;
}

void putch(int c) {
    int x = win_left + cur_x - 1;
    int y = win_top + cur_y - 1;
    if (x <= win_right && y <= win_bottom)
        cell_at(x, y) = Cell{cell_glyph(static_cast<unsigned char>(c), true), attr};
    // The cursor advances along the row and wraps to the next row of the
    // window, as a console does; it never leaves the window.
    if (x < win_right) {
        cur_x++;
    } else if (y < win_bottom) {
        cur_x = 1;
        cur_y++;
    }
}

int cprintf(const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0) return n;
    n = std::min(n, static_cast<int>(sizeof buf) - 1);
    for (int i = 0; i < n; i++)
        putch(static_cast<unsigned char>(buf[i]));
    return n;
}

void puttext(int left, int top, int right, int bottom, const Cell* src) {
    int w = right - left + 1;
    if (w <= 0) return;
    // Each row copies the part of it that lies on the screen.
    int from = std::max(left, 1), to = std::min(right, width);
    for (int y = top; y <= bottom; y++, src += w)
        if (y >= 1 && y <= height && from <= to)
            std::copy_n(src + (from - left), to - from + 1, &cell_at(from, y));
}

void movetext(int left, int top, int right, int bottom, int dest_left, int dest_top) {
    int w = right - left + 1;
    int h = bottom - top + 1;
    if (w <= 0 || h <= 0) return;
    const bool whole_rows = left == 1 && right >= width && dest_left == 1;
    if (whole_rows && top >= 1 && bottom <= height && dest_top >= 1 && dest_top + h - 1 <= height) {
        const auto row_at = [](int y) {
            return cells.begin() + static_cast<ptrdiff_t>(y - 1) * width;
        };
        // Whether a row changed goes with it.
        const auto changed_at = [](int y) { return changed_rows.begin() + (y - 1); };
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
    static std::vector<Cell> copy;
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
            if (idle_hook) idle_hook();
            term::flush();
        }
    } else if (key_queue.empty() && idle_hook) {
        idle_hook();
    }
}

int getch() {
    while (term::active()) {
        // Keys that have arrived are all applied before the next draw.
        show_if_idle();
        if (const int key = term::read_key(); key >= 0) return key;
    }
    for (;;) {
        if (key_queue.empty()) {
            show_if_idle();
            throw KeysExhausted();
        }
        Scripted k = key_queue.front();
        key_queue.pop_front();
        if (k.key >= 0) return k.key;
        if (k.key == scripted_mouse) {
            last_mouse = k.mouse;
            key_queue.push_front({mouse_scan});
            return 0;
        }
        resize(k.w, k.h);
        if (resize_hook) resize_hook();
    }
}

bool key_waiting() {
    if (term::active()) return term::input_waiting();
    return !key_queue.empty();
}

void bell() {
    bells_rung++;
    if (term::active()) term::bell();
}

void flush() {
    if (term::active()) term::flush();
}

void resize(int w, int h) {
    width = std::clamp(w, 1, max_cols);
    height = std::clamp(h, 1, max_rows);
    cells.assign(static_cast<size_t>(width) * height, Cell{});
    changed_rows.assign(static_cast<size_t>(height), 1);
    win_left = 1;
    win_top = 1;
    win_right = width;
    win_bottom = height;
    cur_x = cur_y = 1;
}

void use_memory(int w, int h) {
    resize(w, h);
    attr = 0x07;
    key_queue.clear();
    paste_queue.clear();
    bells_rung = 0;
    columns_first = 0;
    mark_runs.assign(1, std::u32string());
    mark_index.clear();
}

void push_keys(std::initializer_list<int> keys) {
    for (int k : keys)
        key_queue.push_back({k});
}

void push_text(std::string_view text) {
    for (unsigned char c : text)
        key_queue.push_back({c});
}

void push_paste(std::string_view text) {
    key_queue.push_back({0});
    key_queue.push_back({paste_scan});
    paste_queue.emplace_back(text);
}

std::string take_paste() {
    if (term::active()) return term::take_paste();
    if (paste_queue.empty()) return {};
    std::string text = std::move(paste_queue.front());
    paste_queue.pop_front();
    return text;
}

void push_resize(int w, int h) {
    key_queue.push_back({scripted_resize, w, h});
}

void push_mouse(MouseEvent event) {
    key_queue.push_back({scripted_mouse, 0, 0, event});
}

int keys_pending() {
    return static_cast<int>(key_queue.size());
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
    if (cell.ch == wide_right) return s;
    append_utf8(s, cell.ch);
    for (char32_t m : marks_of(cell))
        append_utf8(s, m);
    return s;
}

std::string row_text(int y) {
    std::string s;
    for (int x = 1; x <= width; x++)
        s += cell_text(cell_at(x, y));
    return s;
}

} // namespace console
