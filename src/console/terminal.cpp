// The terminal backend over ncursesw: taking the terminal (raw keyboard,
// colours, the modes the editor asks for), following its size, and putting
// it back on every way out. The keys are read in input.cpp, the signals
// handled in signals.cpp, and the cells painted in paint.cpp.
#include "console/terminal.h"

#include "console/tty.h"
#include "console/utf8.h"

#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace console::term {

const char* terminfo_string(const char* name) {
    const char* s = tigetstr(name);
    return s == reinterpret_cast<const char*>(-1) ? nullptr : s;
}

// One colour pair per background (0..7; bit 7 of the attribute blinks) and
// foreground (0..15, or 0..7 plus bold on an eight-colour terminal).
void Terminal::setup_colours() {
    bool colour = has_colors() && start_color() == OK;
    bool bright = colour && COLORS >= 16;
    int fg_count = bright ? 16 : 8;
    for (int bg = 0; colour && bg < 8; bg++)
        for (int fg = 0; fg < fg_count; fg++) {
            int pair = 1 + bg * fg_count + fg;
            short fg_colour = static_cast<short>(curses_colour[fg & 7] + (fg >= 8 ? 8 : 0));
            if (pair < COLOR_PAIRS)
                init_pair(static_cast<short>(pair), fg_colour, curses_colour[bg]);
        }
    for (int a = 0; a < 256; a++) {
        int fg = a & 0x0F, bg = (a >> 4) & 0x07;
        attr_t attrs = (a & 0x80) ? A_BLINK : A_NORMAL;
        short pair = 0;
        if (colour) {
            pair = static_cast<short>(
                std::min(1 + bg * fg_count + (bright ? fg : fg & 7), COLOR_PAIRS - 1));
            if (!bright && fg >= 8) attrs |= A_BOLD;
        } else {
            if (bg != 0) attrs |= A_REVERSE;
            if (fg >= 8) attrs |= A_BOLD;
        }
        attrs_of[a] = attrs;
        pair_of[a] = pair;
    }
}

// Adds a capability's string to what the crash handler writes.
void Terminal::append_reset(const char* capability) {
    const char* s = terminfo_string(capability);
    if (!s) return;
    size_t n = std::strlen(s);
    if (reset_length + n > sizeof reset_bytes) return;
    std::memcpy(reset_bytes + reset_length, s, n);
    reset_length += n;
}

// A terminal too small to edit in shows one line saying what it needs;
// keys are dropped until it grows, and the document is kept meanwhile.
void Terminal::show_too_small() {
    paint_done();
    werase(stdscr);
    // The longest form that fits the width, so the size needed always shows.
    const std::string size = std::to_string(min_cols) + "x" + std::to_string(min_rows);
    std::string notice;
    for (const char* lead :
         {"Terminal too small: Tessaly needs ", "Too small: needs ", "Needs ", ""}) {
        notice = lead + size;
        if (static_cast<int>(notice.size()) <= COLS) break;
    }
    mvwaddnstr(stdscr, 0, 0, notice.c_str(), std::max(COLS, 1));
    wnoutrefresh(stdscr);
    doupdate();
}

// Makes the cell screen follow the terminal's size and has the editor lay
// itself out again. Returns false while the terminal is too small.
bool Terminal::follow_terminal_size() {
    too_small = COLS < min_cols || LINES < min_rows;
    if (too_small) return false;
    // Only a program that can lay itself out again gets cells of the new
    // size; otherwise the cells stay and the terminal shows what fits.
    if (con.resize_hook && (COLS != console::cols() || LINES != console::rows())) {
        console::resize(COLS, LINES);
        if (con.resize_hook) con.resize_hook();
    }
    return true;
}

void Terminal::resized() {
    werase(stdscr);
    clearok(curscr, TRUE);
    repaint_all = true;
    if (!follow_terminal_size()) {
        show_too_small();
        return;
    }
    flush();
}

// True when the terminal's input has gone for good (hung up or closed),
// so that every further read fails at once. A terminal can vanish without
// a hang-up signal reaching us: a program outside its session, or one
// whose parent swallows the signal.
bool input_gone() {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// Writes n bytes straight to the terminal, past curses's buffer; a failed
// write drops the rest.
void write_bytes(const char* bytes, size_t n) {
    while (n > 0) {
        ssize_t w = write(STDOUT_FILENO, bytes, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        bytes += w;
        n -= static_cast<size_t>(w);
    }
}

namespace {

void write_terminal(const char* bytes) {
    write_bytes(bytes, std::strlen(bytes));
}

} // namespace

// The terminal's modes the editor asks for and gives back: mouse reports
// (when wanted) and bracketed paste.
void Terminal::terminal_modes(bool on) {
    if (mouse_on) write_terminal(on ? mouse_on_bytes : mouse_off_bytes);
    write_terminal(on ? paste_on : paste_off);
}

// A read after the key wait's poll takes what has come and never waits
// (VMIN 0). Output the driver would
// not change anyway (no line feed turned into a carriage return and line
// feed, no tabs expanded) goes out unprocessed, without a look at each
// byte. Curses keeps the mode as its own, to put back after a stop.
void Terminal::set_modes() {
    struct termios t {};
    line_feed_only = false;
    if (tcgetattr(STDIN_FILENO, &t) != 0) return;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
#ifdef VDISCARD
    // Ctrl-O is a key of the editor's, never the driver's output discard.
    t.c_cc[VDISCARD] = _POSIX_VDISABLE;
#endif
    const tcflag_t changes = ONLCR | OCRNL | ONOCR | ONLRET | TABDLY;
    if ((t.c_oflag & changes) == 0) t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &t) != 0) return;
    line_feed_only = (t.c_oflag & OPOST) == 0 || (t.c_oflag & ONLCR) == 0;
    def_prog_mode();
}

bool Terminal::start() {
    if (is_active) return true;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
    if (tcgetattr(STDIN_FILENO, &saved_termios) != 0) return false;
    // Only the character type: curses needs it for wide output, and the
    // rest of the program keeps the C locale's classes and numbers.
    std::setlocale(LC_CTYPE, "");
    utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    forget_widths();
    // Our handlers go in before curses starts: curses then leaves SIGTSTP
    // to them and does not swap it out and back around every update.
    signals_came = SignalsCame{};
    install_signals();
    screen = newterm(nullptr, stdout, stdin);
    if (!screen) {
        restore_signals();
        std::setlocale(LC_CTYPE, "C");
        return false;
    }
    set_term(screen);
    // raw() also turns off flow control (Ctrl-S, Ctrl-Q), the signal keys
    // (Ctrl-C, Ctrl-Z, Ctrl-\) and literal-next (Ctrl-V), so they reach
    // the editor as keys.
    raw();
    noecho();
    nonl(); // Enter reads as 13, not 10
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    set_escdelay(escape_delay_ms);
    // Curses would stop an update half-way for typed-ahead keys, writing
    // the screen a row at a time to look for them; the console draws only
    // when no input waits, so every update is written whole, at once.
    typeahead(-1);
    setup_colours();
    learn_painting();
    learn_key_strings();

    // Written by us, not by curses: a padding delay ("$<50>") is left out, or
    // the terminal would show it.
    const char* clear_string = terminfo_string("clear");
    clear_bytes = clear_string ? clear_string : "";
    for (size_t at; (at = clear_bytes.find("$<")) != std::string::npos;) {
        const size_t end = clear_bytes.find('>', at);
        clear_bytes.erase(at, end == std::string::npos ? std::string::npos : end + 1 - at);
    }
    reset_length = 0;
    mouse_on = con.mouse_reports != 0;
    if (mouse_on) {
        std::memcpy(reset_bytes, mouse_off_bytes, sizeof mouse_off_bytes - 1);
        reset_length = sizeof mouse_off_bytes - 1;
    }
    append_reset("sgr0");
    append_reset("cnorm");
    append_reset("rmkx");
    append_reset("rmcup");
    if (reset_length + std::strlen(paste_off) <= sizeof reset_bytes) {
        std::memcpy(reset_bytes + reset_length, paste_off, std::strlen(paste_off));
        reset_length += std::strlen(paste_off);
    }
    terminal_modes(true);
    if (!exit_hook) {
        std::atexit(term::stop);
        exit_hook = true;
    }

    forget_input();
    shadow = Rows{}; // the first flush makes it anew and writes every cell
    repaint_all = true;
    werase(stdscr);
    // Until the screen has once been left and taken again, curses writes
    // each cursor move out by itself, so one update took several writes;
    // taken again, an update goes out in one write. It is taken again at
    // once, so a long load shows the editor's blank screen, not the shell's.
    endwin();
    reset_prog_mode();
    set_modes();
    doupdate();
    is_active = true;
    // The cell screen takes the terminal's size when the program can lay
    // itself out for it; a terminal too small to edit in keeps the standard
    // size until it grows.
    too_small = COLS < min_cols || LINES < min_rows;
    if (too_small)
        show_too_small();
    else if (con.resize_hook)
        console::resize(COLS, LINES);
    return true;
}

void Terminal::stop() {
    if (!is_active) return;
    is_active = false;
    paint_done();
    terminal_modes(false);
    mouse_on = false;
    endwin();
    delscreen(screen);
    screen = nullptr;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_termios);
    restore_signals();
}

bool start() {
    if (!con.tty) con.tty = std::make_unique<Terminal>();
    return con.tty->start();
}

void stop() {
    if (con.tty) con.tty->stop();
}

bool active() {
    return con.tty && con.tty->is_active;
}

bool takes_utf8() {
    return con.tty && con.tty->utf8;
}

void clear_normal_screen() {
    if (!con.tty || con.tty->is_active || con.tty->clear_bytes.empty()) return;
    const std::string& bytes = con.tty->clear_bytes;
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

void bell() {
    if (active()) beep();
}

} // namespace console::term

namespace console {

Console::Console() = default;
Console::~Console() = default;

} // namespace console
