// Bringing the terminal up to date with the cells. Where terminfo gives
// what it takes, an update goes out as bytes of our own rather than through
// curses: only the cells whose look changed, a colour change naming only
// the foreground or background that changed, and on a terminal that clears
// in the current background, a row cleared to its end before its text is
// written, so blanks and indentation cost nothing. Elsewhere curses is
// handed the rows that changed.
#include "console/looks.h"
#include "console/tty.h"
#include "console/utf8.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cwchar>
#include <numeric>
#include <string>
#include <string_view>

namespace console::term {

namespace {

// More moves of rows than this between two flushes: every row is handed over again.
constexpr size_t max_row_moves = 64;
const Cell unknown_cell{0xFFFFFFFF}; // a cell the terminal's copy of a row does not know

// Row y (0-based) of the rows.
Cell* row_of(Rows& r, int y) {
    return &r.cells[static_cast<size_t>(r.place[static_cast<size_t>(y)]) * cols()];
}

// The rows at the cell screen's size, every cell `fill`.
void reset_rows(Rows& r, Cell fill) {
    r.cells.assign(con.cells.size(), fill);
    r.place.resize(static_cast<size_t>(rows()));
    std::iota(r.place.begin(), r.place.end(), 0);
}

bool rows_fit(const Rows& r) {
    return r.cells.size() == con.cells.size() && r.place.size() == static_cast<size_t>(rows());
}

// The terminal rows (from 0) a move of rows spans and how far it shifts
// them; false when it reaches beyond what the terminal shows, which leaves
// the rows to the row-by-row comparison.
bool move_span(const RowMove& m, int& top, int& bottom, int& shift) {
    top = std::min(m.top, m.dest_top) - 1;
    bottom = std::max(m.bottom, m.dest_top + m.bottom - m.top) - 1;
    shift = m.top - m.dest_top;
    return top >= 0 && bottom < std::min(console::rows(), LINES) && std::abs(shift) <= bottom - top;
}

unsigned char shown_attr(const Cell& c, unsigned char before) {
    return static_cast<unsigned char>(drawn_attr(cell_bits(c), std::uint64_t{before} << 32) >> 32);
}

Parameterised parameterised(std::string cap) {
    Parameterised p;
    p.cap = std::move(cap);
    std::string_view v = p.cap;
    auto take = [&v](std::string_view part) {
        if (v.substr(0, part.size()) != part) return false;
        v.remove_prefix(part.size());
        return true;
    };
    if (!take("\x1b[")) return p;
    p.one_based = take("%i");
    if (!take("%p1%d")) return p;
    p.two = take(";%p2%d");
    if (v.size() != 1 || v[0] < '@' || v[0] > '~') return p;
    p.letter = v[0];
    p.plain = true;
    return p;
}

// The capability's bytes for the numbers a and b (empty when it is absent).
std::string formatted(const Parameterised& p, int a, int b = 0) {
    char buf[32];
    if (p.cap.empty()) return {};
    if (!p.plain) {
        const char* t = tiparm(p.cap.c_str(), a, b);
        return t ? t : "";
    }
    char* at = buf;
    *at++ = '\x1b';
    *at++ = '[';
    at = std::to_chars(at, buf + 14, a + p.one_based).ptr;
    if (p.two) {
        *at++ = ';';
        at = std::to_chars(at, buf + 28, b + p.one_based).ptr;
    }
    *at++ = p.letter;
    return {buf, static_cast<size_t>(at - buf)};
}

constexpr int mode_blink = 1, mode_bold = 2, mode_reverse = 4;

std::string format(const std::string& cap, int a, int b = 0) {
    const char* s = tiparm(cap.c_str(), a, b);
    return s ? s : "";
}

// The numbers of a sequence of the form ESC [ n ; ... m, or empty.
std::string sgr_numbers(const std::string& seq) {
    if (seq.size() < 4 || seq.compare(0, 2, "\x1b[") != 0 || seq.back() != 'm') return {};
    std::string numbers = seq.substr(2, seq.size() - 3);
    if (numbers.find_first_not_of("0123456789;") != std::string::npos) return {};
    return numbers;
}

bool is_blank(const Cell& c) {
    return c.ch == U' ' && c.marks == 0;
}

constexpr size_t absent = SIZE_MAX; // the cost of a way the terminal lacks

// How many bytes formatted() gives, or `absent`.
size_t formatted_size(const Parameterised& p, int a, int b = 0) {
    if (p.cap.empty()) return absent;
    if (!p.plain) {
        const size_t n = formatted(p, a, b).size();
        return n == 0 ? absent : n;
    }
    const auto digits = [](int v) {
        size_t n = 1;
        for (; v >= 10; v /= 10)
            n++;
        return n;
    };
    return 3 + digits(a + p.one_based) + (p.two ? 1 + digits(b + p.one_based) : 0);
}

inline bool looks_same(const Cell& a, const Cell& b) {
    return bits_look_same(cell_bits(a), cell_bits(b));
}

// A cell would show as the terminal shows s: alike, or a blank that does not
// blink where one of the same background shows.
bool shows_as(const Cell& c, const Cell& s) {
    if (looks_same(c, s)) return true;
    return is_blank(c) && s.ch == U' ' && (s.marks == 0 || s.marks == cleared) &&
           ((c.attr | s.attr) & 0x80) == 0 && (c.attr & 0x70) == (s.attr & 0x70);
}

} // namespace

// What the terminal is given for a cell's character that should take
// `cells` columns, into `shown`: never a control code. False, and '?', for
// what it cannot show in those columns (everything outside ASCII when it
// does not take UTF-8, but the window's edge markers, which have ASCII
// stand-ins); the character's marks are then not drawn either.
bool Terminal::terminal_char(char32_t c, int cells, wchar_t& shown) const {
    shown = L'?';
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c > 0x10FFFF) return false;
    if (c < 0x80) {
        if (cells != 1) return false;
    } else if (!utf8) {
        if (c != U'\u00AB' && c != U'\u00BB') return false;
        shown = c == U'\u00AB' ? L'<' : L'>';
        return true;
    } else if (wcwidth(static_cast<wchar_t>(c)) != cells) {
        return false;
    }
    shown = static_cast<wchar_t>(c);
    return true;
}

// A combining mark the terminal can draw on the character before it.
bool Terminal::terminal_mark(char32_t m) const {
    return utf8 && m >= 0xA0 && m <= 0x10FFFF && wcwidth(static_cast<wchar_t>(m)) == 0;
}

// Moves rows top..bottom (0-based, inclusive) of the shadow by shift rows
// (up when positive); the rows left behind are stale.
void Terminal::shift_shadow(int top, int bottom, int shift) {
    if (rows_fit(shadow)) {
        const auto at = [this](int y) { return shadow.place.begin() + y; };
        // The rows left behind take the places of those scrolled away.
        if (shift > 0)
            std::rotate(at(top), at(top + shift), at(bottom + 1));
        else
            std::rotate(at(top), at(bottom + 1 + shift), at(bottom + 1));
    }
    int vacated_top = shift > 0 ? bottom - shift + 1 : top;
    for (int y = vacated_top; y < vacated_top + std::abs(shift); y++)
        stale[static_cast<size_t>(y)] = 1;
}

// Moves rows top..bottom (0-based, inclusive) of the shadow and of the
// curses screen by shift rows (up when positive); the rows left behind are
// stale. Curses then finds the rows it already shows, moved, and scrolls
// the terminal (a scroll region and index or reverse index) instead of
// writing them again.
void Terminal::scroll_rows(int top, int bottom, int shift) {
    shift_shadow(top, bottom, shift);
    // The cursor must stand inside a scroll region to set it.
    wmove(stdscr, top, 0);
    wsetscrreg(stdscr, top, bottom);
    scrollok(stdscr, TRUE);
    wscrl(stdscr, shift);
    scrollok(stdscr, FALSE);
    wsetscrreg(stdscr, 0, LINES - 1);
}

void Terminal::apply_row_moves() {
    for (const RowMove& m : row_moves) {
        int top, bottom, shift;
        if (!move_span(m, top, bottom, shift)) {
            repaint_all = true;
            break;
        }
        scroll_rows(top, bottom, shift);
    }
    row_moves.clear();
}

// A wide character is handed over once and covers its two cells; a half
// without its other half shows as '?' or a blank.
void Terminal::draw_row(int y, int width) {
    curses_row.resize(static_cast<size_t>(width));
    unsigned char attr = cell_at(1, y + 1).attr;
    int n = 0;
    for (int x = 0; x < width; x++) {
        const Cell& c = cell_at(x + 1, y + 1);
        bool wide = c.ch != wide_right && x + 1 < width && cell_at(x + 2, y + 1).ch == wide_right;
        // Curses keeps as many marks on a character as its cells hold.
        wchar_t text[CCHARW_MAX + 1] = {L' '};
        if (c.ch != wide_right) {
            const bool shows = terminal_char(c.ch, wide ? 2 : 1, text[0]);
            if (!shows) wide = false;
            int k = 1;
            for (char32_t m : marks_of(c))
                if (shows && k < CCHARW_MAX && terminal_mark(m))
                    text[k++] = static_cast<wchar_t>(m);
        }
        attr = shown_attr(c, attr);
        setcchar(&curses_row[n++], text, attrs_of[attr], pair_of[attr], nullptr);
        if (wide) x++;
    }
    // Writing a run does not move the cursor, so the bottom-right cell is
    // safe to fill.
    mvwadd_wchnstr(stdscr, y, 0, curses_row.data(), n);
}

void Terminal::learn_painting() {
    paint = Painting{};
    auto cap = [](const char* name) {
        const char* s = terminfo_string(name);
        return std::string(s ? s : "");
    };
    paint.cup = parameterised(cap("cup"));
    paint.csr = parameterised(cap("csr"));
    paint.cuf = parameterised(cap("cuf"));
    paint.cub = parameterised(cap("cub"));
    paint.hpa = parameterised(cap("hpa"));
    paint.vpa = parameterised(cap("vpa"));
    paint.ich = parameterised(cap("ich"));
    if (paint.ich.cap.find("$<") != std::string::npos) paint.ich = {};
    paint.cr = cap("cr");
    paint.backspace = cap("cub1") == "\b";
    paint.line_feed = cap("cud1") == "\n";
    paint.el = cap("el");
    paint.ind = cap("ind");
    paint.ri = cap("ri");
    paint.sgr0 = cap("sgr0");
    paint.bold = cap("bold");
    paint.blink = cap("blink");
    paint.rev = cap("rev");
    paint.clear = cap("clear");
    paint.bce = tigetflag("bce") > 0;
    paint.skip_corner = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
    paint.colour = has_colors() && COLORS >= 8;
    const std::string af = cap("setaf"), ab = cap("setab");
    bool bright = paint.colour && COLORS >= 16;
    if (paint.colour && (af.empty() || ab.empty())) return;
    for (int c = 0; paint.colour && c < 16; c++)
        paint.fg[c] = format(af, curses_colour[c & 7] + (bright && c >= 8 ? 8 : 0));
    for (int c = 0; paint.colour && c < 8; c++)
        paint.bg[c] = format(ab, curses_colour[c]);
    for (int c = 0; c < 16; c++)
        paint.fg_numbers[c] = sgr_numbers(paint.fg[c]);
    for (int c = 0; c < 8; c++)
        paint.bg_numbers[c] = sgr_numbers(paint.bg[c]);
    // Padding is left to curses.
    for (const std::string* c :
         {&paint.cup.cap, &paint.el, &paint.csr.cap, &paint.ind, &paint.ri, &paint.sgr0,
          &paint.bold, &paint.blink, &paint.rev, &paint.clear, &paint.cr, &paint.cuf.cap,
          &paint.cub.cap, &paint.hpa.cap, &paint.vpa.cap})
        if (c->find("$<") != std::string::npos) return;
    paint.on = !paint.cup.cap.empty() && !paint.sgr0.empty() && !paint.clear.empty();
}

int Terminal::modes_of(int a) const {
    int m = (a & 0x80) ? mode_blink : 0;
    if (paint.colour) {
        if (COLORS < 16 && (a & 0x08)) m |= mode_bold;
    } else {
        if (a & 0x70) m |= mode_reverse;
        if (a & 0x08) m |= mode_bold;
    }
    return m;
}

void Terminal::put_attr(unsigned char a) {
    if (term_attr == a) return;
    int m = modes_of(a);
    bool reset = term_attr < 0 || modes_of(term_attr) != m;
    if (reset) {
        out += paint.sgr0;
        if (m & mode_blink) out += paint.blink;
        if (m & mode_bold) out += paint.bold;
        if (m & mode_reverse) out += paint.rev;
    }
    if (paint.colour) {
        const bool fg = reset || (a & 0x0F) != (term_attr & 0x0F);
        const bool bg = reset || (a & 0x70) != (term_attr & 0x70);
        const std::string& fg_numbers = paint.fg_numbers[a & 0x0F];
        const std::string& bg_numbers = paint.bg_numbers[(a >> 4) & 7];
        if (fg && bg && !fg_numbers.empty() && !bg_numbers.empty()) {
            out += "\x1b[";
            out += fg_numbers;
            out += ';';
            out += bg_numbers;
            out += 'm';
        } else {
            if (fg) out += paint.fg[a & 0x0F];
            if (bg) out += paint.bg[(a >> 4) & 7];
        }
    }
    term_attr = a;
}

// The terminal's cells from..to-1 of row y can be written again as they
// show, in the attribute it draws in now: each is a plain ASCII character
// in exactly that attribute.
bool Terminal::rewritable(int y, int from, int to) {
    if (term_attr < 0 || to - from > 8) return false;
    const Cell* shown = row_of(shadow, y);
    for (int x = from; x < to; x++) {
        const Cell& c = shown[x];
        if (c.ch < 0x20 || c.ch > 0x7E || c.marks != 0 || c.attr != term_attr) return false;
    }
    return true;
}

// The cells from..to-1 of row y written again as they show.
void Terminal::rewrite(int y, int from, int to) {
    const Cell* shown = row_of(shadow, y);
    for (int x = from; x < to; x++)
        out += static_cast<char>(shown[x].ch);
}

// The shortest way to move the cursor along row y from column `from` to x:
// the cells between written again as they show, a move by a count,
// backspaces, a move to the column, or a carriage return and the cells
// before x written again. Its cost in bytes goes to `cost` (`absent` when
// there is none).
Along Terminal::along_row(int from, int x, int y, size_t& cost) {
    cost = 0;
    if (from == x) return Along::stay;
    Along how = Along::stay;
    cost = absent;
    const auto consider = [&](size_t c, Along way) {
        if (c < cost) {
            cost = c;
            how = way;
        }
    };
    if (x > from && rewritable(y, from, x)) consider(static_cast<size_t>(x - from), Along::rewrite);
    consider(formatted_size(x > from ? paint.cuf : paint.cub, std::abs(x - from)), Along::count);
    consider(formatted_size(paint.hpa, x), Along::column);
    if (x < from && paint.backspace) consider(static_cast<size_t>(from - x), Along::backspaces);
    if (x < from && !paint.cr.empty() && rewritable(y, 0, x))
        consider(paint.cr.size() + static_cast<size_t>(x), Along::return_and_rewrite);
    return how;
}

void Terminal::put_along(Along how, int from, int x, int y) {
    switch (how) {
    case Along::stay:
        break;
    case Along::rewrite:
        rewrite(y, from, x);
        break;
    case Along::count:
        out += formatted(x > from ? paint.cuf : paint.cub, std::abs(x - from));
        break;
    case Along::column:
        out += formatted(paint.hpa, x);
        break;
    case Along::backspaces:
        out.append(static_cast<size_t>(from - x), '\b');
        break;
    case Along::return_and_rewrite:
        out += paint.cr;
        rewrite(y, 0, x);
        break;
    }
}

// Moves the terminal's cursor by the shortest of the ways it has: a move
// along the row, a carriage return and line feed or a line feed alone and
// then a move along the next row, a move along the column, or a move to the
// row and column.
void Terminal::move_to(int x, int y) {
    if (x == term_x && y == term_y) return;
    enum { absolute, along, return_and_down, down, up_or_down } way = absolute;
    size_t cost = formatted_size(paint.cup, y, x);
    Along how = Along::stay;
    const auto consider = [&](size_t base, size_t c, Along h, decltype(way) w) {
        if (c != absent && base + c < cost) {
            cost = base + c;
            how = h;
            way = w;
        }
    };
    size_t c;
    if (term_x >= 0 && term_y == y) {
        Along h = along_row(term_x, x, y, c);
        consider(0, c, h, along);
    } else if (term_x >= 0 && y == term_y + 1 && y < LINES) {
        // A line feed above the bottom row only moves down.
        if (!paint.cr.empty()) {
            Along h = along_row(0, x, y, c);
            consider(paint.cr.size() + 1, c, h, return_and_down);
        }
        if (paint.line_feed && line_feed_only) {
            Along h = along_row(term_x, x, y, c);
            consider(1, c, h, down);
        }
    } else if (term_x == x && term_y >= 0) {
        consider(0, formatted_size(paint.vpa, y), Along::stay, up_or_down);
    }
    switch (way) {
    case absolute:
        out += formatted(paint.cup, y, x);
        break;
    case along:
        put_along(how, term_x, x, y);
        break;
    case return_and_down:
        out += paint.cr;
        out += '\n';
        put_along(how, 0, x, y);
        break;
    case down:
        out += '\n';
        put_along(how, term_x, x, y);
        break;
    case up_or_down:
        out += formatted(paint.vpa, y);
        break;
    }
    term_x = x;
    term_y = y;
}

// A cell that goes out as its one byte where the terminal's cursor stands,
// after its attribute: a plain ASCII character short of the right margin.
bool Terminal::goes_as_byte(const Cell* row, int x, int end) const {
    if (x < plain_end) return true;
    if (x >= end) return false;
    const Cell& c = row[x];
    return c.ch >= 0x20 && c.ch < 0x7F && c.marks == 0 && row[x + 1].ch != wide_right;
}

// Writes the cell at x of row y (a wide character with its right half);
// returns the column after it.
int Terminal::put_cell(const Cell* row, Cell* shown, int x, int y, int width) {
    const Cell& c = row[x];
    // Most cells are a plain ASCII character that follows the one written
    // before it, in the same attribute.
    if (x == term_x && y == term_y && c.attr == term_attr &&
        goes_as_byte(row, x, std::min(width, COLS) - 1)) {
        out += static_cast<char>(c.ch);
        shown[x] = c;
        return term_x = x + 1;
    }
    bool wide = c.ch != wide_right && x + 1 < width && row[x + 1].ch == wide_right;
    int covers = wide ? 2 : 1;
    // A terminal that scrolls on filling its last cell keeps that cell as it is.
    if (paint.skip_corner && y == LINES - 1 && x + covers >= COLS) return x + covers;
    wchar_t text = L' ';
    const bool shows = c.ch != wide_right && terminal_char(c.ch, covers, text);
    if (wide && !shows) {
        wide = false;
        covers = 1;
    }
    move_to(x, y);
    put_attr(c.attr);
    append_utf8(out, static_cast<char32_t>(text));
    // Every mark goes with its character: the terminal keeps what it can.
    if (shows)
        for (char32_t m : marks_of(c))
            if (terminal_mark(m)) append_utf8(out, m);
    std::copy(row + x, row + x + covers, shown + x);
    term_x =
        x + covers < COLS ? x + covers : -1; // at the right margin: where it wraps is not known
    return x + covers;
}

// Writes the run of cells of row y from x, where the terminal's cursor
// stands, that go out as their bytes after their attributes; a stretch of
// fewer than four cells that already look alike between two of them is
// written over, not moved across. The bytes go into the update in stretches
// of one attribute. Returns the column after the run.
int Terminal::put_plain_run(const Cell* row, Cell* shown, int x, int y, int to, int width) {
    const int end = std::min(width, COLS) - 1;
    // The run goes up to the last differing cell before four alike ones,
    // the end of the row, or a differing cell that is written another way.
    int last = x, at = x + 1;
    bool stretch_plain = true; // the alike cells after `last` go out as bytes
    bool stopped = false;      // at a differing cell
    // Where every cell goes out as its byte, only four alike cells end the
    // run, or a differing cell where the terminal shows the right half of a
    // wide one, which is written another way.
    int plain_stop = plain_end;
    if (row_shows_wide)
        for (int i = at; i < plain_stop; i++)
            if (!alike[static_cast<size_t>(i)] && shown[i].ch == wide_right) plain_stop = i;
    at = four_alike_end(alike.data(), at, plain_stop, last);
    const bool four_alike = at < plain_stop; // the run ended before four alike cells
    for (; !four_alike && at < to; at++) {
        if (alike[static_cast<size_t>(at)]) {
            if (at - last == 4) break;
            stretch_plain = stretch_plain && goes_as_byte(row, at, end);
            continue;
        }
        if (!stretch_plain || shown[at].ch == wide_right || !goes_as_byte(row, at, end)) {
            stopped = true;
            break;
        }
        last = at;
    }
    // Before the differing cell it stops at, the alike cells are written
    // over: those that go out as bytes with the run.
    int stop = last + 1;
    if (stopped)
        while (stop < at && goes_as_byte(row, stop, end))
            stop++;
    // Each stretch of one attribute goes out after it.
    for (int i = x; i < stop;) {
        const unsigned char attr = row[i].attr;
        put_attr(attr);
        do
            out += static_cast<char>(row[i++].ch);
        while (i < stop && row[i].attr == attr);
    }
    std::copy(row + x, row + stop, shown + x);
    term_x = stop;
    if (stopped)
        for (int left = at - stop; left > 0; left--)
            stop = put_cell(row, shown, stop, y, width);
    return stop;
}

// A character typed into a row moves the rest of it right. When a run of
// the cells of row y from `first` + k on looks as the terminal shows them
// k columns to their left (k 1 or 2), and writing them would cost more
// than the insertion, the terminal inserts k blanks at `first` and moves
// them itself; only the other cells are written then. Rows with wide
// characters or marks from `first` on are written as they are. True when
// the blanks went in: the shadow and `alike` then follow.
bool Terminal::insert_cells(int y, int first, int width, const Cell* row, Cell* shown) {
    if (paint.ich.cap.empty() || width != COLS) return false;
    for (int k = 1; k <= 2; k++) {
        int spared = 0; // cells of the run that would be written otherwise
        for (int x = first + k;
             x < width && bits_look_same(cell_bits(row[x]), cell_bits(shown[x - k])); x++)
            spared += !alike[static_cast<size_t>(x)];
        if (spared < 6) continue;
        for (int x = first; x < width; x++)
            if (row[x].ch == wide_right || shown[x].ch == wide_right || row[x].marks != 0 ||
                (shown[x].marks != 0 && shown[x].marks != cleared))
                return false;
        move_to(first, y);
        out += formatted(paint.ich, k);
        std::copy_backward(shown + first, shown + width - k, shown + width);
        std::fill(shown + first, shown + first + k, unknown_cell);
        for (int x = first; x < width; x++)
            alike[static_cast<size_t>(x)] = bits_look_same(cell_bits(row[x]), cell_bits(shown[x]));
        return true;
    }
    return false;
}

// Brings cells from..to-1 of row y of the terminal (of a row `width` cells
// wide) to the cells, from the first cell whose look changed.
void Terminal::paint_row(int y, int from, int to, int width, bool unknown) {
    const Cell* cells_row = &con.cells[static_cast<size_t>(y) * console::cols()];
    Cell* shown = row_of(shadow, y);
    // The look of each cell: the attribute it is written in.
    look.resize(static_cast<size_t>(width));
    alike.resize(static_cast<size_t>(width));
    Cell* row = look.data();
    char* shows = alike.data();
    if (unknown) std::fill(shown + from, shown + to, unknown_cell);
    // From the first cell whose look changed: how many changed, and how many
    // show something. Clearing the row from there pays when fewer cells are
    // left to write after it (those that show something) than have changed:
    // a clear costs about as much as a few cells.
    const RowLook found = look_row(cells_row, shown, from, to, row, shows);
    int first = found.first, changed = found.changed, showing = found.showing;
    if (first == to) return;
    // In a row of plain ASCII characters, each cell short of the right
    // margin and of the last goes out as its byte.
    plain_end = found.plain ? std::min(to, std::min(width, COLS)) - 1 : 0;
    row_shows_wide = found.shown_wide;
    // A wide character is written from its left half.
    if (first > from && (row[first].ch == wide_right || shown[first].ch == wide_right)) {
        first--;
        showing += !is_blank(row[first]);
    }
    const bool inserted = to == width && !unknown && insert_cells(y, first, width, row, shown);
    if (!inserted && to == width && paint.bce && !paint.el.empty() &&
        (unknown || changed >= showing + 4)) {
        unsigned char fill = is_blank(row[width - 1]) ? row[width - 1].attr : row[first].attr;
        // Clearing shows the background only: the attribute the terminal
        // has, or the first written cell's, serves when it has the same
        // background and modes, and saves a change of colour.
        const auto fills_alike = [this, fill](int a) {
            return a >= 0 && (a & 0x70) == (fill & 0x70) && modes_of(a) == modes_of(fill);
        };
        if (fills_alike(term_attr))
            fill = static_cast<unsigned char>(term_attr);
        else if (fills_alike(row[first].attr))
            fill = row[first].attr;
        move_to(first, y);
        put_attr(fill);
        out += paint.el;
        std::fill(shown + first, shown + width, Cell{.ch = U' ', .attr = fill, .marks = cleared});
        for (int x = first; x < to; x++)
            alike[static_cast<size_t>(x)] = looks_same(row[x], shown[x]);
    }
    // Cells from the one being written on keep their flags in `alike`: a
    // write changes the terminal's copy only of the cells it passes.
    int written = first; // cells before this one are final
    for (int x = first; x < to;) {
        if (alike[static_cast<size_t>(x)]) {
            x++;
            continue;
        }
        if (x == term_x && y == term_y && shown[x].ch != wide_right &&
            goes_as_byte(row, x, std::min(width, COLS) - 1)) {
            x = written = put_plain_run(row, shown, x, y, to, width);
            continue;
        }
        int at = x;
        if (at > written && (row[at].ch == wide_right || shown[at].ch == wide_right)) at--;
        if (shown[x].ch == wide_right) shown[x] = unknown_cell;
        x = written = put_cell(row, shown, at, y, width);
        // A short stretch of cells that show alike is written over rather
        // than moved across.
        int same = 0;
        while (x + same < to && same < 4 && alike[static_cast<size_t>(x + same)])
            same++;
        if (same < 4 && x + same < to)
            while (same-- > 0)
                x = written = put_cell(row, shown, x, y, width);
    }
    plain_end = 0;
}

// Rows top..bottom (0-based) move by shift rows (up when positive) by the
// terminal's own scrolling; the rows left behind are drawn again.
void Terminal::paint_scroll(int top, int bottom, int shift) {
    shift_shadow(top, bottom, shift);
    const std::string& step = shift > 0 ? paint.ind : paint.ri;
    if (paint.csr.cap.empty() || step.empty()) {
        for (int y = top; y <= bottom; y++)
            stale[static_cast<size_t>(y)] = 1;
        return;
    }
    out += formatted(paint.csr, top, bottom);
    term_x = term_y = -1;
    move_to(0, shift > 0 ? bottom : top);
    for (int i = 0; i < std::abs(shift); i++)
        out += step;
    out += formatted(paint.csr, 0, LINES - 1);
    term_x = term_y = -1;
}

void Terminal::write_out() {
    write_bytes(out.data(), out.size());
    out.clear();
}

// The terminal back in its plain colours, for curses to take over.
void Terminal::paint_done() {
    if (!paint.on || term_attr < 0) return;
    out += paint.sgr0;
    term_attr = -1;
    term_x = term_y = -1;
    write_out();
}

// Brings cells from..to-1 of every row to the cells. The rows are painted
// from one whose first changed cell there takes the colours the terminal
// has now, on round to the row before it: a key that changes a text row and
// the status line changes colours once, not twice.
void Terminal::paint_band(int from, int to, int width, int height) {
    int start = 0;
    for (int y = 0; y < height && !repaint_all && term_attr >= 0; y++) {
        if (stale[static_cast<size_t>(y)]) break;
        if (!con.changed_rows[static_cast<size_t>(y)]) continue;
        const Cell* now = &con.cells[static_cast<size_t>(y) * console::cols()];
        const auto d = std::mismatch(now + from, now + to, row_of(shadow, y) + from, shows_as);
        if (d.first != now + to && d.first->attr == term_attr) {
            start = y;
            break;
        }
    }
    for (int i = 0; i < height; i++) {
        const auto y = static_cast<size_t>((start + i) % height);
        // A row whose cells have not changed since it was painted shows them.
        const bool unknown = repaint_all || stale[y];
        if (unknown || con.changed_rows[y])
            paint_row(static_cast<int>(y), from, to, width, unknown);
    }
}

void Terminal::paint_flush(int width, int height) {
    if (repaint_all) {
        row_moves.clear();
        out += paint.sgr0;
        // Every cell is written again; a terminal larger than the cells is
        // cleared first, so nothing stands beside them.
        if (COLS > console::cols() || LINES > console::rows()) out += paint.clear;
        term_attr = -1;
        term_x = term_y = -1;
    }
    for (const RowMove& m : row_moves) {
        int top, bottom, shift;
        if (!move_span(m, top, bottom, shift)) {
            std::fill(stale.begin(), stale.end(), 1);
            break;
        }
        paint_scroll(top, bottom, shift);
    }
    row_moves.clear();
    // The columns the screen asks for first (a gutter of line numbers in
    // a colour of its own) are painted down every row before the rest when
    // they changed on several rows: the colour then changes once for all of
    // them, not twice a row.
    int split = con.columns_first > 0 && con.columns_first < width ? con.columns_first : 0;
    int rows_changed = 0;
    for (int y = 0; y < height && split > 0 && rows_changed < 2; y++) {
        const auto at = static_cast<size_t>(y);
        if (!repaint_all && !stale[at] && !con.changed_rows[at]) continue;
        const Cell* now = &con.cells[at * static_cast<size_t>(console::cols())];
        if (repaint_all || stale[at] || !std::equal(now, now + split, row_of(shadow, y), shows_as))
            rows_changed++;
    }
    if (rows_changed < 2) split = 0;
    if (split > 0) paint_band(0, split, width, height);
    paint_band(split, width, width, height);
    std::fill(stale.begin(), stale.end(), 0);
    repaint_all = false;
    int x = cursor_column(), y = cursor_row();
    if (x >= 1 && x <= COLS && y >= 1 && y <= LINES) move_to(x - 1, y - 1);
    write_out();
}
void Terminal::flush() {
    if (!is_active) return;
    // The terminal may be smaller than the cell screen: show what fits.
    if (too_small) return;
    int width = std::min(console::cols(), COLS);
    int height = std::min(console::rows(), LINES);
    if (!rows_fit(shadow)) {
        reset_rows(shadow, Cell{});
        repaint_all = true;
    }
    stale.resize(static_cast<size_t>(console::rows()));
    if (paint.on) {
        paint_flush(width, height);
        std::fill(con.changed_rows.begin(), con.changed_rows.end(), 0);
        return;
    }
    if (repaint_all)
        row_moves.clear();
    else
        apply_row_moves();
    for (int y = 0; y < height; y++) {
        Cell* first = row_of(shadow, y);
        const Cell* source = &con.cells[static_cast<size_t>(y) * console::cols()];
        if (!repaint_all && !stale[y] && std::equal(source, source + width, first)) continue;
        draw_row(y, width);
        std::copy(source, source + console::cols(), first);
        stale[y] = 0;
    }
    repaint_all = false;
    std::fill(con.changed_rows.begin(), con.changed_rows.end(), 0);
    int x = cursor_column(), y = cursor_row();
    if (x >= 1 && x <= COLS && y >= 1 && y <= LINES) wmove(stdscr, y - 1, x - 1);
    wnoutrefresh(stdscr);
    doupdate();
}

void Terminal::rows_moved(int top, int bottom, int dest_top) {
    if (!is_active || dest_top == top || top > bottom) return;
    if (row_moves.size() >= max_row_moves) {
        row_moves.clear();
        repaint_all = true;
    }
    if (!repaint_all) row_moves.push_back({top, bottom, dest_top});
}

void flush() {
    tty().flush();
}

void rows_moved(int top, int bottom, int dest_top) {
    tty().rows_moved(top, bottom, dest_top);
}

} // namespace console::term
