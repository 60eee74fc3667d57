// Key decoding: terminal input to PC key codes.
#include "console/keys.h"

#include <array>
#include <charconv>
#include <cstring>

namespace console::keys {

namespace {

constexpr int esc = 27;
constexpr int cursor_key_count = 10;
constexpr int function_key_count = 12;

// Scan codes of Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del.
constexpr std::array<int, cursor_key_count> cursor_plain = {71, 72, 73, 75, 77, 79, 80, 81, 82, 83};
constexpr std::array<int, cursor_key_count> cursor_ctrl = {119, 141, 132, 115, 116,
                                                           117, 145, 118, 146, 147};
constexpr std::array<int, cursor_key_count> cursor_alt = {151, 152, 153, 155, 157,
                                                          159, 160, 161, 162, 163};

// F1..F10 run in blocks of ten per modifier; F11 and F12 were added later
// and sit at 133 and up, interleaved by pairs.
constexpr int function_scan(int index, int mods) {
    int block = (mods & mod_ctrl) ? 2 : (mods & mod_alt) ? 3 : (mods & mod_shift) ? 1 : 0;
    if (index < 10) return 59 + (block == 0 ? 0 : 15 + 10 * block) + index;
    return 133 + 2 * block + (index - 10);
}

// The work of scan_code, which the constant tables below can use.
constexpr int key_code(Named key, int mods) {
    int k = static_cast<int>(key);
    if (k >= static_cast<int>(Named::f1)) {
        int index = k - static_cast<int>(Named::f1);
        return index < function_key_count ? extended | function_scan(index, mods) : unknown;
    }
    if (mods & mod_ctrl) return extended | cursor_ctrl[k];
    if (mods & mod_alt) return extended | cursor_alt[k];
    return extended | cursor_plain[k]; // Shift does not change a cursor key's code
}

// Alt with a letter gives the letter key's scan code.
int alt_char(int c) {
    static constexpr char letters_by_row[][11] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static constexpr int row_start[] = {16, 30, 44};
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    for (int r = 0; r < 3; r++)
        if (const char* p = std::strchr(letters_by_row[r], c); p && c != 0)
            return extended | (row_start[r] + static_cast<int>(p - letters_by_row[r]));
    // Alt with a bracket: ( and ) as on the 9 and 0 keys, { and } as on the
    // bracket keys (Esc [ itself begins a sequence).
    if (c == '(') c = '9';
    if (c == ')') c = '0';
    if (c == '{') return extended | 26;
    if (c == '}') return extended | 27;
    if (c >= '1' && c <= '9') return extended | (120 + c - '1');
    if (c == '0') return extended | 129;
    if (c == '-') return extended | 130;
    if (c == '=') return extended | 131;
    return unknown;
}

bool is_final(unsigned char c) {
    return c >= 0x40 && c <= 0x7E;
}
bool is_parameter(unsigned char c) {
    return c >= 0x30 && c <= 0x3F;
}
bool is_intermediate(unsigned char c) {
    return c >= 0x20 && c <= 0x2F;
}

// Parses "n" or "n;m" (either may be empty). False for anything else,
// which covers the private forms (mouse, focus) the editor never asks for.
bool parse_params(std::string_view s, int& first, int& second) {
    first = 1;
    second = 1;
    size_t semi = s.find(';');
    std::string_view a = s.substr(0, semi);
    std::string_view b = semi == std::string_view::npos ? std::string_view{} : s.substr(semi + 1);
    auto number = [](std::string_view t, int& out) {
        if (t.empty()) return true;
        auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
        return ec == std::errc{} && end == t.data() + t.size() && out >= 0 && out < 1000;
    };
    return number(a, first) && number(b, second);
}

// xterm sends 1 + modifier bits as a parameter; 1 or absent means none.
int mods_from_param(int p) {
    return p >= 1 && p <= 16 ? p - 1 : -1;
}

// The final letter of ESC [ A, ESC O A and their modified forms.
bool named_from_letter(char c, Named& key) {
    static constexpr char letters[] = "ABCDHFPQRS";
    static constexpr Named by_letter[] = {Named::up,   Named::down, Named::right, Named::left,
                                          Named::home, Named::end,  named_f(1),   named_f(2),
                                          named_f(3),  named_f(4)};
    size_t i = std::string_view(letters).find(c);
    if (i == std::string_view::npos) return false;
    key = by_letter[i];
    return true;
}

// The number before "~" in the VT220 style: ESC [ n ~.
bool named_from_tilde(int n, Named& key) {
    static constexpr Named by_number[] = {Named::home, Named::ins,  Named::del,  Named::end,
                                          Named::pgup, Named::pgdn, Named::home, Named::end};
    if (n >= 1 && n <= 8)
        key = by_number[n - 1];
    else if (n >= 11 && n <= 15)
        key = named_f(n - 10);
    else if (n >= 17 && n <= 21)
        key = named_f(n - 11);
    else if (n == 23 || n == 24)
        key = named_f(n - 12);
    else
        return false;
    return true;
}

int decode_csi(std::string_view body) {
    if (body.empty()) return unknown;
    // Linux console F1..F5: ESC [ [ A .. ESC [ [ E.
    if (body.size() == 2 && body[0] == '[')
        return body[1] >= 'A' && body[1] <= 'E' ? scan_code(named_f(body[1] - 'A' + 1), 0)
                                                : unknown;
    char final = body.back();
    int p1, p2;
    if (!parse_params(body.substr(0, body.size() - 1), p1, p2)) return unknown;
    Named key{};
    if (named_from_letter(final, key)) {
        // Old xterms put the modifier alone: ESC [ 5 D.
        int mods = mods_from_param(body.find(';') == std::string_view::npos ? p1 : p2);
        return mods < 0 ? unknown : scan_code(key, mods);
    }
    if (final >= 'a' && final <= 'd' && body.size() == 1) { // rxvt shifted arrows
        named_from_letter(static_cast<char>(final - 'a' + 'A'), key);
        return scan_code(key, mod_shift);
    }
    if (final == 'Z') return extended | 15; // Shift-Tab
    if (!named_from_tilde(p1, key)) return unknown;
    switch (final) {
    case '~':
        return mods_from_param(p2) < 0 ? unknown : scan_code(key, mods_from_param(p2));
    case '^':
        return scan_code(key, mod_ctrl); // rxvt
    case '$':
        return scan_code(key, mod_shift); // rxvt
    case '@':
        return scan_code(key, mod_ctrl | mod_shift); // rxvt
    default:
        return unknown;
    }
}

// SS3 forms: application cursor keys, F1..F4, the keypad in application
// mode, rxvt's Ctrl-arrows (lower case), and a modifier digit in front.
int decode_ss3(std::string_view body) {
    if (body.empty()) return unknown;
    char final = body.back();
    int p1, p2;
    if (!parse_params(body.substr(0, body.size() - 1), p1, p2) ||
        body.find(';') != std::string_view::npos)
        return unknown;
    Named key{};
    if (named_from_letter(final, key)) {
        int mods = mods_from_param(p1);
        return mods < 0 ? unknown : scan_code(key, mods);
    }
    if (body.size() != 1) return unknown;
    if (final >= 'a' && final <= 'd') {
        named_from_letter(static_cast<char>(final - 'a' + 'A'), key);
        return scan_code(key, mod_ctrl);
    }
    static constexpr char keypad_finals[] = "jklmnopqrstuvwxyX";
    static constexpr char keypad_chars[] = "*+,-./0123456789=";
    if (size_t i = std::string_view(keypad_finals).find(final); i != std::string_view::npos)
        return static_cast<unsigned char>(keypad_chars[i]);
    if (final == 'M') return 13;
    if (final == 'I') return 9;
    return unknown;
}

// The names are held in the tables themselves, so the tables are constant
// data with no addresses to fix up when the program is loaded.
struct Fixed {
    char name[6];
    int code;
};
constexpr Fixed fixed_capabilities[] = {
    {"kbs", 8},
    {"kent", 13},
    {"kcbt", extended | 15},
    {"kcuu1", key_code(Named::up, 0)},
    {"kcud1", key_code(Named::down, 0)},
    {"kcub1", key_code(Named::left, 0)},
    {"kcuf1", key_code(Named::right, 0)},
    {"khome", key_code(Named::home, 0)},
    {"kend", key_code(Named::end, 0)},
    {"kpp", key_code(Named::pgup, 0)},
    {"knp", key_code(Named::pgdn, 0)},
    {"kich1", key_code(Named::ins, 0)},
    {"kdch1", key_code(Named::del, 0)},
    {"ka1", key_code(Named::home, 0)},
    {"ka3", key_code(Named::pgup, 0)},
    {"kc1", key_code(Named::end, 0)},
    {"kc3", key_code(Named::pgdn, 0)},
    {"kri", key_code(Named::up, mod_shift)},
    {"kind", key_code(Named::down, mod_shift)},
};
// Shifted and modified cursor keys: kLFT (Shift), kLFT3 (Alt), kLFT5 (Ctrl)...
struct Base {
    char name[5];
    Named key;
};
constexpr Base modified_bases[] = {
    {"kUP", Named::up},    {"kDN", Named::down}, {"kLFT", Named::left}, {"kRIT", Named::right},
    {"kHOM", Named::home}, {"kEND", Named::end}, {"kNXT", Named::pgdn}, {"kPRV", Named::pgup},
    {"kIC", Named::ins},   {"kDC", Named::del},
};
} // namespace

int scan_code(Named key, int mods) {
    return key_code(key, mods);
}

int with_alt(int key) {
    for (int k = 0; k < cursor_key_count; k++)
        if (key == (extended | cursor_plain[k])) return extended | cursor_alt[k];
    for (int i = 0; i < function_key_count; i++)
        if (key == (extended | function_scan(i, 0))) return extended | function_scan(i, mod_alt);
    return key;
}

int decode_byte(int byte) {
    if (byte <= 0 || byte > 255) return unknown; // NUL would read as an extended prefix
    if (byte == 127) return 8;                   // most terminals send DEL for Backspace
    return byte;
}

int decode_capability(std::string_view name) {
    for (const Fixed& f : fixed_capabilities)
        if (std::string_view(f.name) == name) return f.code;

    // kf1..kf12 plain, then blocks of twelve: Shift, Ctrl, Ctrl-Shift, Alt, Alt-Shift.
    if (name.size() >= 3 && name.substr(0, 2) == "kf") {
        int n = 0;
        auto [end, ec] = std::from_chars(name.data() + 2, name.data() + name.size(), n);
        if (ec != std::errc{} || end != name.data() + name.size() || n < 1 || n > 63)
            return unknown;
        static constexpr int block_mods[] = {
            0, mod_shift, mod_ctrl, mod_ctrl | mod_shift, mod_alt, mod_alt | mod_shift};
        return scan_code(named_f((n - 1) % 12 + 1), block_mods[(n - 1) / 12]);
    }

    for (const Base& b : modified_bases) {
        const std::string_view base = b.name;
        if (name.substr(0, base.size()) != base) continue;
        std::string_view rest = name.substr(base.size());
        if (rest.empty()) return scan_code(b.key, mod_shift);
        if (rest.size() == 1 && rest[0] >= '2' && rest[0] <= '8')
            return scan_code(b.key, rest[0] - '1');
    }
    return unknown;
}

std::vector<std::string> capability_names() {
    std::vector<std::string> names;
    for (const Fixed& f : fixed_capabilities)
        names.emplace_back(f.name);
    for (int n = 1; n <= 63; n++)
        names.push_back("kf" + std::to_string(n));
    for (const Base& b : modified_bases) {
        names.emplace_back(b.name);
        for (char d = '2'; d <= '8'; d++)
            names.push_back(std::string(b.name) + d);
    }
    return names;
}

int sequence_end(std::string_view seq) {
    int n = static_cast<int>(seq.size());
    if (n < 2) return 0;
    unsigned char second = seq[1];
    if (second == esc) return 1; // Esc pressed twice: the second begins a new key
    if (second != '[' && second != 'O') return 2;
    if (n < 3) return 0;
    if (second == '[' && seq[2] == '[') return n < 4 ? 0 : 4; // Linux console F-keys
    for (int i = 2; i < n; i++) {
        unsigned char c = seq[i];
        if (is_final(c)) return i + 1;
        bool allowed = second == '[' ? is_parameter(c) || is_intermediate(c)
                                     : (c >= '0' && c <= '9') || c == ';';
        if (!allowed) return i;
    }
    return 0;
}

int decode_sequence(std::string_view seq) {
    if (seq.empty() || seq[0] != esc) return unknown;
    if (seq.size() == 1) return esc;
    if (seq.size() == 2) {
        unsigned char c = seq[1];
        if (c == 127 || c == 8) return extended | 14; // Alt-Backspace
        return alt_char(c);
    }
    if (seq[1] == '[') return decode_csi(seq.substr(2));
    if (seq[1] == 'O') return decode_ss3(seq.substr(2));
    return unknown;
}

bool decode_mouse(std::string_view seq, MouseEvent& event) {
    if (seq.size() < 9 || seq.substr(0, 3) != "\x1b[<") return false;
    char final = seq.back();
    if (final != 'M' && final != 'm') return false;
    std::string_view body = seq.substr(3, seq.size() - 4);
    int numbers[3];
    for (int i = 0; i < 3; i++) {
        size_t semi = body.find(';');
        if ((semi == std::string_view::npos) != (i == 2)) return false; // exactly three numbers
        std::string_view part = body.substr(0, semi);
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), numbers[i]);
        if (part.empty() || ec != std::errc{} || end != part.data() + part.size()) return false;
        if (i < 2) body = body.substr(semi + 1);
    }
    // The button number: the low two bits pick the button, 4, 8 and 16 are
    // Shift, Alt and Ctrl (ignored), 32 marks motion, 64 the wheel, 128
    // the extra buttons.
    int b = numbers[0], x = numbers[1], y = numbers[2];
    if (b < 0 || b >= 128 || x < 1 || y < 1 || x > max_cols || y > max_rows) return false;
    int button = b & 3;
    MouseKind kind;
    if (b & 64) {
        if (final == 'm' || (b & 32) || button > 1) return false; // sideways wheel: not used
        kind = button == 0 ? MouseKind::wheel_up : MouseKind::wheel_down;
        button = 0;
    } else if (final == 'm') {
        kind = MouseKind::release;
    } else if (b & 32) {
        if (button == 3) return false; // motion with no button held
        kind = MouseKind::drag;
    } else {
        if (button == 3) return false;
        kind = MouseKind::press;
    }
    event = MouseEvent{kind, button, x, y};
    return true;
}

} // namespace console::keys
