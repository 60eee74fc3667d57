// UTF-8 decoding and which code points are text.
#include "console/utf8.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

namespace console {

namespace {

// Zero-width codes that steer the layout or the direction of the text
// rather than mark a character; they show as their bytes.
bool is_format_code(char32_t c) {
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x206F) || c == 0x061C || c == 0xFEFF ||
           (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0xE0000 && c <= 0xE0FFF);
}

// A code of the Basic Multilingual Plane whose wcwidth is not asked yet
// (the terminal sets the user's character type at start-up).
constexpr signed char unknown_width = -2;

} // namespace

void forget_widths() {
    con.widths.ready = false;
    std::fill(std::begin(con.widths.text), std::end(con.widths.text), 0);
}

int measure_text_width(char32_t c) {
    int w = is_text_code(c) ? code_width(c) : -1;
    if (c < 0x10000) con.widths.text[c] = static_cast<signed char>(w + 2);
    return w;
}

int code_width(char32_t c) {
    if (c >= 0x10000) return wcwidth(static_cast<wchar_t>(c));
    Widths& widths = con.widths;
    if (!widths.ready) {
        std::fill(std::begin(widths.code), std::end(widths.code), unknown_width);
        widths.ready = true;
    }
    signed char& w = widths.code[c];
    if (w == unknown_width) w = static_cast<signed char>(wcwidth(static_cast<wchar_t>(c)));
    return w;
}

bool is_text_code(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return true;
    if (c < 0xA0 || is_format_code(c)) return false; // C0, DEL, C1
    return code_width(c) >= 0;
}

bool is_typed_character(std::string_view bytes) {
    char32_t code;
    auto n = static_cast<int32_t>(bytes.size());
    return utf8_decode(bytes.data(), n, code) == n && n > 0 && is_text_code(code);
}

void append_utf8(std::string& s, char32_t c) {
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace console
