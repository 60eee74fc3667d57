// Reading the terminal's input and decoding it into the PC's key codes:
// escape sequences (the terminal's own as terminfo lists them, and those of
// common forms), typed UTF-8 characters, bracketed pastes and mouse reports.
#include "console/keys.h"
#include "console/tty.h"
#include "console/utf8.h"
#include "console/wait.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace console::term {

namespace {

// Longest escape sequence kept; anything longer is no key.
constexpr size_t max_sequence = 64;
// How long a paste may pause before what has come counts as all of it.
constexpr int paste_pause_ms = 1000;
constexpr char paste_start[] = "\x1b[200~";
constexpr char paste_end[] = "\x1b[201~";
constexpr size_t input_chunk = 4096; // a read takes up to this much of what has come
// Within input_quiet of input of a key or two, once all of it is decoded,
// no more is looked for: the next key typed by hand comes much later, and a
// draw that a key waiting would have spared costs less than looking each
// time. After a larger read more is looked for at once: keys written
// together may come in several reads.
constexpr std::chrono::microseconds input_quiet{1000};
constexpr long small_read = 32;

} // namespace

// The key sequences terminfo lists for this terminal, modified keys
// (kLFT5...) among them, for every name the decoder knows. Keypad mode
// stays on, so the terminal sends the sequences listed.
void Terminal::learn_key_strings() {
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
// first. The signals the editor acts on are let through only in the wait,
// so one that comes just before it ends it at once, and the editor never
// wakes up by itself while nothing happens.
bool Terminal::fill_input(int timeout_ms) {
    char buf[input_chunk];
    const long n = wait_read(STDIN_FILENO, buf, sizeof buf, timeout_ms, wait_mask);
    if (n <= 0) return false;
    input_came_small = n <= small_read;
    if (input_came_small) input_came = std::chrono::steady_clock::now();
    if (input_at == input.size()) {
        input.clear();
        input_at = 0;
    }
    input.append(buf, static_cast<size_t>(n));
    return true;
}

// One input byte, or ERR when nothing came within timeout_ms.
int Terminal::next_input(int timeout_ms) {
    if (pushed_back >= 0) return std::exchange(pushed_back, -1);
    if (input_at == input.size() && !fill_input(timeout_ms)) return ERR;
    return static_cast<unsigned char>(input[input_at++]);
}

// The next input byte without taking it, or ERR when nothing came within
// timeout_ms.
int Terminal::peek_input(int timeout_ms) {
    if (pushed_back >= 0) return pushed_back;
    if (input_at == input.size() && !fill_input(timeout_ms)) return ERR;
    return static_cast<unsigned char>(input[input_at]);
}

// After the start of a paste: everything up to its end mark is text, an Esc
// or a line break as much as a letter. The paste is read from the terminal
// in large reads: a megabyte goes in at once. Input after the end mark is
// read next.
int Terminal::read_paste() {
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
            input = paste_text.substr(mark + std::strlen(paste_end));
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
void Terminal::skip_old_mouse_report() {
    for (int i = 0; i < 3; i++)
        if (next_input(escape_delay_ms) == ERR) break;
}

// A mouse report while the mouse is on, else a key.
int Terminal::decode_report_or_key(const std::string& seq) {
    if (mouse_on && keys::decode_mouse(seq, con.last_mouse)) return keys::extended | mouse_scan;
    if (seq == "\x1b[M") {
        skip_old_mouse_report();
        return keys::unknown;
    }
    return keys::decode_sequence(seq);
}

// The key of the terminal's own sequence seq (unknown when it lists none),
// and whether it lists a longer one that begins with seq.
int Terminal::listed_key(std::string_view seq, bool& longer) const {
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
int Terminal::read_escape_sequence() {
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
int Terminal::read_utf8(int lead) {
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

void Terminal::forget_input() {
    pending_scan = -1;
    pushed_back = -1;
    utf8_bytes.clear();
    input.clear();
    input_at = 0;
}

// One decoded key, or unknown for input that means nothing.
int Terminal::next_key() {
    int c;
    for (;;) {
        act_on_signals();
        c = next_input(-1);
        // A vanished terminal ends the editor as its hang-up would.
        if (c == ERR && input_gone()) signals_came.terminate = SIGHUP;
        // A resize that came just before the key is taken first.
        if (c != ERR && signals_came.resize) {
            pushed_back = c;
            continue;
        }
        if (c != ERR && !too_small) break;
    }
    if (c == 27) return read_escape_sequence();
    if (c >= 0x80) return read_utf8(c);
    return keys::decode_byte(c);
}

bool Terminal::input_waiting() {
    if (pending_scan >= 0 || pushed_back >= 0) return true;
    if (input_at < input.size()) return true;
    if (input_came_small && std::chrono::steady_clock::now() - input_came < input_quiet)
        return false;
    return fill_input(0);
}

bool Terminal::wait_input(int timeout_ms) {
    const auto signalled = [] {
        return signals_came.terminate || signals_came.stop || signals_came.resume ||
               signals_came.resize;
    };
    if (input_waiting() || signalled()) return true;
    return fill_input(timeout_ms) || signalled() || input_gone();
}

int Terminal::read_key() {
    if (pending_scan >= 0) return std::exchange(pending_scan, -1);
    if (!utf8_bytes.empty()) {
        int c = static_cast<unsigned char>(utf8_bytes.front());
        utf8_bytes.erase(0, 1);
        return c;
    }
    const int key = next_key();
    // Input that means nothing may have been all that waited: the caller
    // draws what the keys before it did, before it waits again.
    if (key == keys::unknown) return -1;
    if (key & keys::extended) {
        pending_scan = key & 0xFF;
        return 0;
    }
    return key;
}

int read_key() {
    return tty().read_key();
}

bool input_waiting() {
    return tty().input_waiting();
}

bool wait_input(int timeout_ms) {
    return tty().wait_input(timeout_ms);
}

std::string take_paste() {
    return std::exchange(tty().paste_text, std::string());
}

} // namespace console::term
