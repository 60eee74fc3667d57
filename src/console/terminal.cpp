// The terminal backend over ncursesw: raw keyboard, the cell screen copied
// to the terminal, and the terminal put back on every way out. This is the
// only file that includes curses.
#include "console/terminal.h"

#include "console/console.h"
#include "console/keys.h"
#include "console/looks.h"
#include "console/utf8.h"
#include "console/wait.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace console {

void (*terminate_hook)(int sig) = nullptr;

} // namespace console

namespace console::term {

namespace {

// How long the bytes of one escape sequence may lag behind its Esc.
constexpr int escape_delay_ms = 25;
// Wake-up interval of the key wait, so that a termination signal is seen
// even if the read is restarted.
// Longest escape sequence kept; anything longer is no key.
constexpr size_t max_sequence = 64;
// How long a paste may pause before what has come counts as all of it.
constexpr int paste_pause_ms = 1000;
// Bracketed paste: the terminal marks pasted text, so it is not taken for keys.
constexpr const char* paste_on = "\x1b[?2004h";
constexpr const char* paste_off = "\x1b[?2004l";
constexpr std::string_view paste_start = "\x1b[200~";
constexpr std::string_view paste_end = "\x1b[201~";

constexpr int signals_terminate[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int signals_fatal[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE};
constexpr int signals_job[] = {SIGTSTP, SIGCONT, SIGWINCH};
constexpr int signal_count = 10;

// Mouse reporting: presses and releases (1000), motion while a button is
// held (1002), in the SGR form (1006), whose column and row are decimal
// numbers with no limit and whose release names its button.
constexpr char mouse_on_bytes[] = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr char mouse_off_bytes[] = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

SCREEN* screen = nullptr;     // the curses screen while the terminal is ours
bool is_active = false;       // start() succeeded and stop() has not run
struct termios saved_termios; // the terminal's mode before start()
bool utf8 = false;            // the locale's codeset is UTF-8

// Appearance of each attribute byte, worked out at start.
std::array<attr_t, 256> attrs_of{};
std::array<short, 256> pair_of{};

// Cells row by row, each row kept at a place of its own: moving rows up or
// down moves their places, not their cells.
struct Rows {
    std::vector<Cell> cells;
    std::vector<int> place; // place[y]: the row of `cells` that holds row y
};

Rows shadow;             // the cells as last handed to curses, or as the terminal shows them
bool repaint_all = true; // the next flush rewrites every cell
std::vector<char> stale; // per row: the curses row no longer matches its shadow

// Whole rows the cell screen moved up or down since the last flush, in
// order (1-based rows). The flush makes the same moves on the curses screen
// and the shadow, so that only the rows whose cells differ afterwards are
// drawn again, and curses scrolls the terminal for the rest.
struct RowMove {
    int top, bottom, dest_top;
};
std::vector<RowMove> row_moves;
// More moves than this between two flushes: every row is handed over again.
constexpr size_t max_row_moves = 64;
bool too_small = false; // the terminal cannot hold the editor: only a notice shows

// The terminal's own key sequences as terminfo lists them, sorted, each
// with the PC key it decodes to.
std::vector<std::pair<std::string, int>> key_strings;
int pending_scan = -1;  // scan code owed after a returned 0
int pushed_back = -1;   // an input byte read ahead by the escape parser
std::string utf8_bytes; // bytes of a typed character still owed
std::string paste_text; // the text of the paste read last
std::string input;      // bytes read from the terminal in one go, decoded from input_at on
size_t input_at = 0;
constexpr size_t input_chunk = 4096; // a read takes up to this much of what has come
bool line_feed_only = false;         // the driver writes a line feed as it is, no carriage return
// When input last came, if it was a key or two. Within input_quiet of
// that, once all of it is decoded, no more is looked for: the next key
// typed by hand comes much later, and a draw that a key waiting would have
// spared costs less than looking each time. After a larger read more is
// looked for at once: keys written together may come in several reads.
bool input_came_small = false;
constexpr std::chrono::microseconds input_quiet{1000};
constexpr ssize_t small_read = 32;

// The clock input_came is read from. A first read of the kernel's time
// pages after other programs ran costs microseconds, a good part of a key;
// where the kernel keeps its time by the processor's counter (x86), that
// counter is read instead, at the rate it ran from start to a key that came
// some milliseconds later. Until then, and elsewhere, the steady clock is.
struct InputClock {
    bool counter = false;          // the processor's counter keeps time here
    std::uint64_t start_count = 0; // the counter at start
    std::chrono::steady_clock::time_point start_time;
    std::uint64_t quiet_counts = 0; // input_quiet in counts of it; 0 until learnt
};
InputClock input_clock;
std::uint64_t input_came = 0; // when input last came, in counts or in steady-clock nanoseconds

std::uint64_t read_counter() {
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return 0;
#endif
}

std::uint64_t steady_nanoseconds() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

void start_input_clock() {
    input_clock = InputClock{};
#if defined(__x86_64__) || defined(__i386__)
    char source[16] = {};
    if (FILE* f =
            std::fopen("/sys/devices/system/clocksource/clocksource0/current_clocksource", "r")) {
        input_clock.counter =
            std::fgets(source, sizeof source, f) && std::strcmp(source, "tsc\n") == 0;
        std::fclose(f);
    }
#endif
    input_clock.start_count = read_counter();
    input_clock.start_time = std::chrono::steady_clock::now();
}

// The time now on the input clock; learns the counter's rate once enough
// time has passed since start.
std::uint64_t input_clock_now() {
    if (input_clock.quiet_counts > 0) return read_counter();
    if (input_clock.counter) {
        const std::uint64_t count = read_counter();
        const auto passed = std::chrono::steady_clock::now() - input_clock.start_time;
        if (passed >= std::chrono::milliseconds(20) && count > input_clock.start_count) {
            const double per_quiet = static_cast<double>(count - input_clock.start_count) *
                                     std::chrono::duration<double>(input_quiet) /
                                     std::chrono::duration<double>(passed);
            input_clock.quiet_counts =
                std::max<std::uint64_t>(1, static_cast<std::uint64_t>(per_quiet));
            return count;
        }
    }
    return steady_nanoseconds();
}

// Less than input_quiet has passed since input came.
bool input_came_lately() {
    if (input_clock.quiet_counts > 0) return read_counter() - input_came < input_clock.quiet_counts;
    const auto quiet_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(input_quiet).count();
    return steady_nanoseconds() - input_came < static_cast<std::uint64_t>(quiet_ns);
}

sigset_t wait_mask;                         // the signal mask in the key wait
sigset_t start_mask;                        // the signal mask before start()
volatile sig_atomic_t pending_signal = 0;   // termination signal not yet acted on
volatile sig_atomic_t pending_stop = 0;     // SIGTSTP arrived: give the terminal back and stop
volatile sig_atomic_t pending_continue = 0; // SIGCONT arrived: take the terminal again
volatile sig_atomic_t pending_resize = 0;   // SIGWINCH arrived: the terminal changed size
volatile sig_atomic_t signal_came = 0;      // one of those came since the key wait last looked
bool mouse_on = false;                      // the terminal was asked for mouse reports
std::string clear_bytes;                    // the terminal's clear-screen string, for after leaving
char reset_bytes[256]; // written by the crash handler: attributes, cursor, screen
size_t reset_length = 0;
struct sigaction old_actions[signal_count];

// ---- colours ----

// PC colour numbers 0..7 in curses colour numbers.
constexpr short curses_colour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// One colour pair per background (0..7; bit 7 of the attribute blinks) and
// foreground (0..15, or 0..7 plus bold on an eight-colour terminal).
void setup_colours() {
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

// What the terminal is given for a cell's character that should take
// `cells` columns: never a control code, and '?' for what it cannot show in
// those columns (everything outside ASCII when it does not take UTF-8, but
// the window's edge markers, which have ASCII stand-ins).
wchar_t terminal_char(char32_t c, int cells) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c > 0x10FFFF) return L'?';
    if (c < 0x80) return cells == 1 ? static_cast<wchar_t>(c) : L'?';
    if (!utf8) return c == U'\u00AB' ? L'<' : c == U'\u00BB' ? L'>' : L'?';
    auto w = static_cast<wchar_t>(c);
    return wcwidth(w) == cells ? w : L'?';
}

// A combining mark the terminal can draw on the character before it.
bool terminal_mark(char32_t m) {
    return utf8 && m >= 0xA0 && m <= 0x10FFFF && wcwidth(static_cast<wchar_t>(m)) == 0;
}

// ---- keys ----

const char* terminfo_string(const char* name) {
    const char* s = tigetstr(name);
    return s == reinterpret_cast<const char*>(-1) ? nullptr : s;
}

// The key sequences terminfo lists for this terminal, modified keys
// (kLFT5...) among them, for every name the decoder knows. Keypad mode
// stays on, so the terminal sends the sequences listed.
void learn_key_strings() {
    key_strings.clear();
    for (const std::string& name : keys::capability_names()) {
        const char* s = terminfo_string(name.c_str());
        if (s && s[0] == '\x1b' && s[1] != '\0')
            key_strings.emplace_back(s, keys::decode_capability(name));
    }
    std::sort(key_strings.begin(), key_strings.end());
}

// Reads what the terminal has sent, waiting up to timeout_ms for it (for
// ever when it is negative); false when nothing came, or a signal came
// first. A signal the editor acts on that comes just before the wait ends
// it at once, and the editor never wakes up by itself while nothing
// happens. The wait for ever is one read, where a signal can end the read
// so (see install_signals); otherwise, and for a wait with a limit, the
// editor waits in ppoll, which a signal ends, and reads only what has come.
bool fill_input(int timeout_ms) {
    char buf[input_chunk];
    ssize_t n;
    if (wait_in_read && timeout_ms < 0) {
        n = wait_read(STDIN_FILENO, buf, sizeof buf, &signal_came);
    } else {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        timespec limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
        if (::ppoll(&p, 1, timeout_ms < 0 ? nullptr : &limit, &wait_mask) <= 0) return false;
        n = ::read(STDIN_FILENO, buf, sizeof buf);
    }
    if (n <= 0) return false;
    input_came_small = n <= small_read;
    if (input_came_small) input_came = input_clock_now();
    if (input_at == input.size()) {
        input.clear();
        input_at = 0;
    }
    input.append(buf, static_cast<size_t>(n));
    return true;
}

// One input byte, or ERR when nothing came within timeout_ms.
int next_input(int timeout_ms) {
    if (pushed_back >= 0) return std::exchange(pushed_back, -1);
    if (input_at == input.size() && !fill_input(timeout_ms)) return ERR;
    return static_cast<unsigned char>(input[input_at++]);
}

// The next input byte without taking it, or ERR when nothing came within
// timeout_ms.
int peek_input(int timeout_ms) {
    if (pushed_back >= 0) return pushed_back;
    if (input_at == input.size() && !fill_input(timeout_ms)) return ERR;
    return static_cast<unsigned char>(input[input_at]);
}

// After the start of a paste: everything up to its end mark is text, an Esc
// or a line break as much as a letter. The paste is read from the terminal
// in large reads: a megabyte goes in at once. Input after the end mark is
// read next.
int read_paste() {
    paste_text.clear();
    if (pushed_back >= 0) paste_text += static_cast<char>(pushed_back);
    pushed_back = -1;
    paste_text.append(input, input_at);
    input.clear();
    input_at = 0;
    char buf[1 << 16];
    for (;;) {
        size_t mark = paste_text.find(paste_end);
        if (mark != std::string::npos) {
            input = paste_text.substr(mark + paste_end.size());
            paste_text.resize(mark);
            break;
        }
        pollfd p{STDIN_FILENO, POLLIN, 0};
        int ready = ::poll(&p, 1, paste_pause_ms);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break; // the end mark never came: what came is the paste
        ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        paste_text.append(buf, static_cast<size_t>(n));
    }
    return keys::extended | paste_scan;
}

// A terminal that knows the mouse modes but not the SGR form reports with
// ESC [ M and three raw bytes (button, column, row). The three are
// swallowed, so they are never typed into the text.
void skip_old_mouse_report() {
    for (int i = 0; i < 3; i++)
        if (next_input(escape_delay_ms) == ERR) break;
}

// A mouse report while the mouse is on, else a key.
int decode_report_or_key(const std::string& seq) {
    if (mouse_on && keys::decode_mouse(seq, last_mouse)) return keys::extended | mouse_scan;
    if (seq == "\x1b[M") {
        skip_old_mouse_report();
        return keys::unknown;
    }
    return keys::decode_sequence(seq);
}

// The key of the terminal's own sequence seq (unknown when it lists none),
// and whether it lists a longer one that begins with seq.
int listed_key(std::string_view seq, bool& longer) {
    auto it = std::lower_bound(
        key_strings.begin(), key_strings.end(), seq,
        [](const auto& entry, std::string_view s) { return std::string_view(entry.first) < s; });
    int key = keys::unknown;
    if (it != key_strings.end() && it->first == seq) key = (it++)->second;
    longer = it != key_strings.end() && std::string_view(it->first).starts_with(seq);
    return key;
}

// After an Esc: collects the rest of the sequence (as long as its bytes
// keep arriving) and decodes it whole, so an unknown sequence leaves no
// stray characters behind. A sequence terminfo lists for the terminal is
// its key; the others are decoded by their form.
int read_escape_sequence() {
    // A whole sequence that came with the Esc and that the terminal lists,
    // with none longer that begins with it, is that key at once: taken a
    // byte at a time it would end the same, since every shorter start of a
    // listed sequence has a longer one listed.
    if (pushed_back < 0 && input_at > 0 && input_at < input.size() &&
        input[input_at - 1] == '\x1b') {
        const std::string_view came = std::string_view(input).substr(input_at - 1, max_sequence);
        const int end = keys::sequence_end(came);
        bool longer = false;
        const int listed =
            end > 2 ? listed_key(came.substr(0, static_cast<size_t>(end)), longer) : keys::unknown;
        if (listed != keys::unknown && !longer) {
            input_at += static_cast<size_t>(end - 1);
            return listed;
        }
    }
    std::string seq(1, '\x1b');
    for (;;) {
        // An Esc in front of a key's own sequence is that key with Alt.
        if (seq == "\x1b\x1b") {
            const int c = peek_input(escape_delay_ms);
            if (c == '[' || c == 'O') return keys::with_alt(read_escape_sequence());
        }
        bool longer = false;
        int listed = seq.size() > 1 ? listed_key(seq, longer) : keys::unknown;
        if (listed != keys::unknown && !longer) return listed;
        size_t end = longer ? 0 : static_cast<size_t>(keys::sequence_end(seq));
        if (end > 0) {
            if (end < seq.size()) pushed_back = static_cast<unsigned char>(seq[end]);
            if (std::string_view(seq).substr(0, end) == paste_start) return read_paste();
            return decode_report_or_key(seq.substr(0, end));
        }
        int c = next_input(escape_delay_ms);
        if (c == ERR) return listed != keys::unknown ? listed : keys::decode_sequence(seq);
        if (seq.size() >= max_sequence) return keys::unknown;
        seq += static_cast<char>(c);
    }
}

// A byte from 128 on begins a typed character in a UTF-8 terminal: its
// whole sequence is read, and handed on only when it is valid (the bytes
// wait in utf8_bytes). Elsewhere such bytes are no key.
int read_utf8(int lead) {
    if (!utf8) return keys::unknown;
    std::string seq(1, static_cast<char>(lead));
    size_t length = static_cast<size_t>(utf8_length(static_cast<unsigned char>(lead)));
    while (seq.size() < length) {
        int c = next_input(escape_delay_ms);
        if (c == ERR || (c & 0xC0) != 0x80) {
            if (c != ERR) pushed_back = c;
            return keys::unknown;
        }
        seq += static_cast<char>(c);
    }
    if (!is_typed_character(seq)) return keys::unknown;
    utf8_bytes = seq.substr(1);
    return lead;
}

[[noreturn]] void die_by_signal(int sig) {
    if (terminate_hook) terminate_hook(sig);
    stop();
    std::signal(sig, SIG_DFL);
    sigset_t just_it;
    sigemptyset(&just_it);
    sigaddset(&just_it, sig);
    sigprocmask(SIG_UNBLOCK, &just_it, nullptr);
    std::raise(sig);
    std::_Exit(128 + sig);
}

void paint_done();

// A terminal too small to edit in shows one line saying what it needs;
// keys are dropped until it grows, and the document is kept meanwhile.
void show_too_small() {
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
bool follow_terminal_size() {
    too_small = COLS < min_cols || LINES < min_rows;
    if (too_small) return false;
    // Only a program that can lay itself out again gets cells of the new
    // size; otherwise the cells stay and the terminal shows what fits.
    if (resize_hook && (COLS != console::cols() || LINES != console::rows())) {
        console::resize(COLS, LINES);
        if (resize_hook) resize_hook();
    }
    return true;
}

void resized() {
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

void write_terminal(const char* bytes) {
    write_bytes(bytes, std::strlen(bytes));
}

// The terminal's modes the editor asks for and gives back: mouse reports
// (when wanted) and bracketed paste.
void terminal_modes(bool on) {
    if (mouse_on) write_terminal(on ? mouse_on_bytes : mouse_off_bytes);
    write_terminal(on ? paste_on : paste_off);
}

// A read after a poll takes what has come and never waits; the key wait,
// where it is a read, waits for the first byte. Output the driver would
// not change anyway (no line feed turned into a carriage return and line
// feed, no tabs expanded) goes out unprocessed, without a look at each
// byte. Curses keeps the mode as its own, to put back after a stop.
void set_modes() {
    struct termios t {};
    line_feed_only = false;
    if (tcgetattr(STDIN_FILENO, &t) != 0) return;
    t.c_cc[VMIN] = wait_in_read ? 1 : 0;
    t.c_cc[VTIME] = 0;
    const tcflag_t changes = ONLCR | OCRNL | ONOCR | ONLRET | TABDLY;
    if ((t.c_oflag & changes) == 0) t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &t) != 0) return;
    line_feed_only = (t.c_oflag & OPOST) == 0 || (t.c_oflag & ONLCR) == 0;
    def_prog_mode();
}

// SIGTSTP: the terminal goes back to the mode it had before the editor
// (the same as on leaving, without giving up the screen's cells), then the
// editor stops. Once continued, the SIGCONT flag brings the terminal back.
void suspend() {
    pending_stop = 0;
    paint_done();
    terminal_modes(false);
    endwin();
    tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_termios);
    struct sigaction dfl {};
    struct sigaction ours {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, &ours);
    // The stop and the continue are taken now, not held back to the key wait.
    sigset_t stop_and_go;
    sigemptyset(&stop_and_go);
    sigaddset(&stop_and_go, SIGTSTP);
    sigaddset(&stop_and_go, SIGCONT);
    sigprocmask(SIG_UNBLOCK, &stop_and_go, nullptr);
    raise(SIGTSTP);
    // In an orphaned process group (no job-control shell above it, as under
    // `sh -c`) the kernel drops a stop by SIGTSTP; SIGSTOP always stops.
    if (!pending_continue) raise(SIGSTOP);
    if (!wait_in_read) sigprocmask(SIG_BLOCK, &stop_and_go, nullptr);
    sigaction(SIGTSTP, &ours, nullptr);
}

// Curses takes the terminal's present size; everything is drawn again.
void take_terminal_size() {
    struct winsize ws {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
        is_term_resized(ws.ws_row, ws.ws_col))
        resize_term(ws.ws_row, ws.ws_col);
    resized();
}

// SIGCONT: raw mode, the screen and the mouse again, every cell redrawn,
// at the terminal's present size.
void resume() {
    pending_continue = 0;
    reset_prog_mode();
    // Curses takes the screen again (the alternate screen, keypad mode).
    doupdate();
    terminal_modes(true);
    take_terminal_size();
}

// One decoded key, or unknown for input that means nothing.
int next_key() {
    int c;
    for (;;) {
        signal_came = 0;
        if (pending_signal) die_by_signal(pending_signal);
        // A signal that ends the editor while it was stopped wins over
        // taking the terminal again.
        if (pending_stop) {
            suspend();
            continue;
        }
        if (pending_continue) resume();
        if (pending_resize) {
            pending_resize = 0;
            take_terminal_size();
        }
        c = next_input(-1);
        // A vanished terminal ends the editor as its hang-up would.
        if (c == ERR && input_gone()) pending_signal = SIGHUP;
        // A resize that came just before the key is taken first.
        if (c != ERR && pending_resize) {
            pushed_back = c;
            continue;
        }
        if (c != ERR && !too_small) break;
    }
    if (c == 27) return read_escape_sequence();
    if (c >= 0x80) return read_utf8(c);
    return keys::decode_byte(c);
}

// ---- signals ----

void append_reset(const char* capability) {
    const char* s = terminfo_string(capability);
    if (!s) return;
    size_t n = std::strlen(s);
    if (reset_length + n > sizeof reset_bytes) return;
    std::memcpy(reset_bytes + reset_length, s, n);
    reset_length += n;
}

void on_terminate_signal(int sig, siginfo_t*, void* context) {
    pending_signal = sig;
    signal_came = 1;
    signal_in_wait(context);
}

void on_job_signal(int sig, siginfo_t*, void* context) {
    if (sig == SIGTSTP)
        pending_stop = 1;
    else if (sig == SIGCONT)
        pending_continue = 1;
    else
        pending_resize = 1;
    signal_came = 1;
    signal_in_wait(context);
}

// A crash: put the terminal back with async-signal-safe calls only, then
// die as the signal would have killed us.
void on_fatal_signal(int sig) {
    ssize_t ignored = write(STDOUT_FILENO, reset_bytes, reset_length);
    (void)ignored;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_termios);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    raise(sig);
}

void install_signals() {
    // A termination, a stop, a continue or a resize is acted on between
    // keys: its handler notes it, and the key wait wakes up for it. Where
    // the wait is a read, the handler ends that read, so every other call
    // goes on after a handler (SA_RESTART) and nothing is held back.
    // Elsewhere the signals are held back while a key is worked on and
    // taken in the wait, whose ppoll they end (no SA_RESTART).
    int i = 0;
    auto install = [&](int sig, void (*noted)(int, siginfo_t*, void*)) {
        struct sigaction sa {};
        sa.sa_sigaction = noted;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_SIGINFO | (wait_in_read ? SA_RESTART : 0);
        sigaction(sig, &sa, &old_actions[i++]);
    };
    for (int sig : signals_terminate)
        install(sig, on_terminate_signal);
    for (int sig : signals_fatal) {
        struct sigaction sa {};
        sa.sa_handler = on_fatal_signal;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, &old_actions[i++]);
    }
    for (int sig : signals_job)
        install(sig, on_job_signal);
    sigset_t held;
    sigemptyset(&held);
    for (int sig : signals_terminate)
        sigaddset(&held, sig);
    for (int sig : signals_job)
        sigaddset(&held, sig);
    sigprocmask(wait_in_read ? SIG_UNBLOCK : SIG_BLOCK, &held, &start_mask);
    wait_mask = start_mask;
    for (int sig : signals_terminate)
        sigdelset(&wait_mask, sig);
    for (int sig : signals_job)
        sigdelset(&wait_mask, sig);
}

void restore_signals() {
    // What came meanwhile reaches our handlers, before the old ones return.
    sigprocmask(SIG_SETMASK, &start_mask, nullptr);
    int i = 0;
    for (int sig : signals_terminate)
        sigaction(sig, &old_actions[i++], nullptr);
    for (int sig : signals_fatal)
        sigaction(sig, &old_actions[i++], nullptr);
    for (int sig : signals_job)
        sigaction(sig, &old_actions[i++], nullptr);
}

// ---- drawing ----

// Row y (0-based) of the rows.
Cell* row_of(Rows& r, int y) {
    return &r.cells[static_cast<size_t>(r.place[static_cast<size_t>(y)]) * cols()];
}

// The rows at the cell screen's size, every cell `fill`.
void reset_rows(Rows& r, Cell fill) {
    r.cells.assign(cells.size(), fill);
    r.place.resize(static_cast<size_t>(rows()));
    std::iota(r.place.begin(), r.place.end(), 0);
}

bool rows_fit(const Rows& r) {
    return r.cells.size() == cells.size() && r.place.size() == static_cast<size_t>(rows());
}

// Moves rows top..bottom (0-based, inclusive) of the shadow by shift rows
// (up when positive); the rows left behind are stale.
void shift_shadow(int top, int bottom, int shift) {
    if (rows_fit(shadow)) {
        const auto at = [](int y) { return shadow.place.begin() + y; };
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
void scroll_rows(int top, int bottom, int shift) {
    shift_shadow(top, bottom, shift);
    // The cursor must stand inside a scroll region to set it.
    wmove(stdscr, top, 0);
    wsetscrreg(stdscr, top, bottom);
    scrollok(stdscr, TRUE);
    wscrl(stdscr, shift);
    scrollok(stdscr, FALSE);
    wsetscrreg(stdscr, 0, LINES - 1);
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

void apply_row_moves() {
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

unsigned char shown_attr(const Cell& c, unsigned char before) {
    return static_cast<unsigned char>(drawn_attr(cell_bits(c), std::uint64_t{before} << 32) >> 32);
}

// A wide character is handed over once and covers its two cells; a half
// without its other half shows as '?' or a blank.
void draw_row(int y, int width) {
    static std::vector<cchar_t> row;
    row.resize(static_cast<size_t>(width));
    unsigned char attr = cell_at(1, y + 1).attr;
    int n = 0;
    for (int x = 0; x < width; x++) {
        const Cell& c = cell_at(x + 1, y + 1);
        bool wide = c.ch != wide_right && x + 1 < width && cell_at(x + 2, y + 1).ch == wide_right;
        wchar_t text[4] = {L' ', L'\0', L'\0', L'\0'};
        if (c.ch != wide_right) {
            text[0] = terminal_char(c.ch, wide ? 2 : 1);
            if (wide && text[0] == L'?') wide = false;
            int k = 1;
            for (char32_t m : marks_of(c))
                if (m != 0 && terminal_mark(m) && text[0] != L'?')
                    text[k++] = static_cast<wchar_t>(m);
        }
        attr = shown_attr(c, attr);
        setcchar(&row[n++], text, attrs_of[attr], pair_of[attr], nullptr);
        if (wide) x++;
    }
    // Writing a run does not move the cursor, so the bottom-right cell is
    // safe to fill.
    mvwadd_wchnstr(stdscr, y, 0, row.data(), n);
}

// ---- painting ----

// Where terminfo gives what it takes, an update goes out as bytes of our
// own rather than through curses: only the cells whose look changed, a
// colour change naming only the foreground or background that changed, and
// on a terminal that clears in the current background, a row cleared to its
// end before its text is written, so blanks and indentation cost nothing.
//
// A capability with numbers of the common form ESC [ n ; m <letter> (one
// or two numbers, 1-based when it says %i) is formatted here; any other form
// is left to terminfo's own formatter.
struct Parameterised {
    std::string cap;
    bool plain = false;     // of the common form
    bool one_based = false; // the numbers are given one more than asked
    bool two = false;       // it takes two numbers
    char letter = 0;        // the final byte of the common form
};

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

struct Painting {
    bool on = false;          // the cells are painted here, not by curses
    bool colour = false;      // attributes show as colours
    bool bce = false;         // clearing fills with the current background
    bool skip_corner = false; // writing the bottom-right cell would scroll
    std::string el, ind, ri, sgr0, bold, blink, rev, clear, cr;
    bool backspace = false; // a backspace moves the cursor one column left
    bool line_feed = false; // a line feed moves the cursor one row down, in its column
    Parameterised cup, csr, cuf, cub, hpa, vpa;
    std::array<std::string, 16> fg;
    std::array<std::string, 8> bg;
    // The numbers of each colour's ESC [ ... m, empty when it has another
    // form: a change of both colours then goes out as one sequence.
    std::array<std::string, 16> fg_numbers;
    std::array<std::string, 8> bg_numbers;
};
Painting paint;
std::string out;              // the bytes of the update being made
int term_attr = -1;           // the attribute the terminal draws in; -1: not known
int term_x = -1, term_y = -1; // the terminal's cursor (0-based); -1: not known
const Cell unknown_cell{0xFFFFFFFF};
std::vector<Cell> look;      // the row being painted, each cell in the attribute it is written in
std::vector<char> alike;     // per cell of the row being painted: the terminal shows its look
int plain_end = 0;           // the cells of the row being painted before this one go out as bytes
bool row_shows_wide = false; // the terminal may show the right half of a wide character in it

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

void learn_painting() {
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

int modes_of(int a) {
    int m = (a & 0x80) ? mode_blink : 0;
    if (paint.colour) {
        if (COLORS < 16 && (a & 0x08)) m |= mode_bold;
    } else {
        if (a & 0x70) m |= mode_reverse;
        if (a & 0x08) m |= mode_bold;
    }
    return m;
}

void put_attr(unsigned char a) {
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

bool is_blank(const Cell& c) {
    return c.ch == U' ' && c.marks == 0;
}

// The terminal's cells from..to-1 of row y can be written again as they
// show, in the attribute it draws in now: each is a plain ASCII character
// in exactly that attribute.
bool rewritable(int y, int from, int to) {
    if (term_attr < 0 || to - from > 8) return false;
    const Cell* shown = row_of(shadow, y);
    for (int x = from; x < to; x++) {
        const Cell& c = shown[x];
        if (c.ch < 0x20 || c.ch > 0x7E || c.marks != 0 || c.attr != term_attr) return false;
    }
    return true;
}

// The cells from..to-1 of row y written again as they show.
void rewrite(int y, int from, int to) {
    const Cell* shown = row_of(shadow, y);
    for (int x = from; x < to; x++)
        out += static_cast<char>(shown[x].ch);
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

// The ways to move the cursor along a row.
enum class Along { stay, rewrite, count, column, backspaces, return_and_rewrite };

// The shortest way to move the cursor along row y from column `from` to x:
// the cells between written again as they show, a move by a count,
// backspaces, a move to the column, or a carriage return and the cells
// before x written again. Its cost in bytes goes to `cost` (`absent` when
// there is none).
Along along_row(int from, int x, int y, size_t& cost) {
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

void put_along(Along how, int from, int x, int y) {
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
void move_to(int x, int y) {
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

// A cell that goes out as its one byte where the terminal's cursor stands,
// after its attribute: a plain ASCII character short of the right margin.
inline bool goes_as_byte(const Cell* row, int x, int end) {
    if (x < plain_end) return true;
    if (x >= end) return false;
    const Cell& c = row[x];
    return c.ch >= 0x20 && c.ch < 0x7F && c.marks == 0 && row[x + 1].ch != wide_right;
}

// Writes the cell at x of row y (a wide character with its right half);
// returns the column after it.
int put_cell(const Cell* row, Cell* shown, int x, int y, int width) {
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
    char32_t text = U' ';
    if (c.ch != wide_right) {
        text = static_cast<char32_t>(terminal_char(c.ch, covers));
        if (wide && text == U'?') {
            wide = false;
            covers = 1;
        }
    }
    move_to(x, y);
    put_attr(c.attr);
    append_utf8(out, text);
    if (c.ch != wide_right && text != U'?')
        for (char32_t m : marks_of(c))
            if (m != 0 && terminal_mark(m)) append_utf8(out, m);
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
int put_plain_run(const Cell* row, Cell* shown, int x, int y, int to, int width) {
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

// Brings cells from..to-1 of row y of the terminal (of a row `width` cells
// wide) to the cells, from the first cell whose look changed.
void paint_row(int y, int from, int to, int width, bool unknown) {
    const Cell* cells_row = &cells[static_cast<size_t>(y) * console::cols()];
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
    if (to == width && paint.bce && !paint.el.empty() && (unknown || changed >= showing + 4)) {
        unsigned char fill = is_blank(row[width - 1]) ? row[width - 1].attr : row[first].attr;
        // Clearing shows the background only: the attribute the terminal
        // has, or the first written cell's, serves when it has the same
        // background and modes, and saves a change of colour.
        const auto fills_alike = [fill](int a) {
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
void paint_scroll(int top, int bottom, int shift) {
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

void write_out() {
    write_bytes(out.data(), out.size());
    out.clear();
}

// The terminal back in its plain colours, for curses to take over.
void paint_done() {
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
void paint_band(int from, int to, int width, int height) {
    int start = 0;
    for (int y = 0; y < height && !repaint_all && term_attr >= 0; y++) {
        if (stale[static_cast<size_t>(y)]) break;
        if (!changed_rows[static_cast<size_t>(y)]) continue;
        const Cell* now = &cells[static_cast<size_t>(y) * console::cols()];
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
        if (unknown || changed_rows[y]) paint_row(static_cast<int>(y), from, to, width, unknown);
    }
}

void paint_flush(int width, int height) {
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
    int split = columns_first > 0 && columns_first < width ? columns_first : 0;
    int rows_changed = 0;
    for (int y = 0; y < height && split > 0 && rows_changed < 2; y++) {
        const auto at = static_cast<size_t>(y);
        if (!repaint_all && !stale[at] && !changed_rows[at]) continue;
        const Cell* now = &cells[at * static_cast<size_t>(console::cols())];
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

} // namespace

bool start() {
    if (is_active) return true;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
    if (tcgetattr(STDIN_FILENO, &saved_termios) != 0) return false;
    start_input_clock();
    // Only the character type: curses needs it for wide output, and the
    // rest of the program keeps the C locale's classes and numbers.
    std::setlocale(LC_CTYPE, "");
    utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    forget_widths();
    // Our handlers go in before curses starts: curses then leaves SIGTSTP
    // to them and does not swap it out and back around every update.
    pending_signal = 0;
    pending_stop = 0;
    pending_continue = 0;
    pending_resize = 0;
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
    mouse_on = mouse_reports != 0;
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
    static bool exit_hook = false;
    if (!exit_hook) {
        std::atexit(stop);
        exit_hook = true;
    }

    pending_scan = -1;
    pushed_back = -1;
    utf8_bytes.clear();
    input.clear();
    input_at = 0;
    reset_rows(shadow, Cell{});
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
    else if (resize_hook)
        console::resize(COLS, LINES);
    return true;
}

void stop() {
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

bool active() {
    return is_active;
}

bool takes_utf8() {
    return utf8;
}

void clear_normal_screen() {
    if (is_active || clear_bytes.empty()) return;
    std::fwrite(clear_bytes.data(), 1, clear_bytes.size(), stdout);
    std::fflush(stdout);
}

void flush() {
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
        std::fill(changed_rows.begin(), changed_rows.end(), 0);
        return;
    }
    if (repaint_all)
        row_moves.clear();
    else
        apply_row_moves();
    for (int y = 0; y < height; y++) {
        Cell* first = row_of(shadow, y);
        const Cell* source = &cells[static_cast<size_t>(y) * console::cols()];
        if (!repaint_all && !stale[y] && std::equal(source, source + width, first)) continue;
        draw_row(y, width);
        std::copy(source, source + console::cols(), first);
        stale[y] = 0;
    }
    repaint_all = false;
    std::fill(changed_rows.begin(), changed_rows.end(), 0);
    int x = cursor_column(), y = cursor_row();
    if (x >= 1 && x <= COLS && y >= 1 && y <= LINES) wmove(stdscr, y - 1, x - 1);
    wnoutrefresh(stdscr);
    doupdate();
}

void rows_moved(int top, int bottom, int dest_top) {
    if (!is_active || dest_top == top || top > bottom) return;
    if (row_moves.size() >= max_row_moves) {
        row_moves.clear();
        repaint_all = true;
    }
    if (!repaint_all) row_moves.push_back({top, bottom, dest_top});
}

bool input_waiting() {
    if (pending_scan >= 0 || pushed_back >= 0) return true;
    if (input_at < input.size()) return true;
    if (input_came_small && input_came_lately()) return false;
    return fill_input(0);
}

int read_key() {
    if (pending_scan >= 0) return std::exchange(pending_scan, -1);
    if (!utf8_bytes.empty()) {
        int c = static_cast<unsigned char>(utf8_bytes.front());
        utf8_bytes.erase(0, 1);
        return c;
    }
    for (;;) {
        int key = next_key();
        if (key == keys::unknown) continue;
        if (key & keys::extended) {
            pending_scan = key & 0xFF;
            return 0;
        }
        return key;
    }
}

void bell() {
    if (is_active) beep();
}

std::string take_paste() {
    return std::exchange(paste_text, std::string());
}

} // namespace console::term
