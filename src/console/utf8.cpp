// UTF-8 decoding and which code points are text.
#include "console/utf8.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

namespace console {

bool is_continuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

namespace {

// Zero-width codes that steer the layout or the direction of the text
// rather than mark a character; they show as their bytes.
bool is_format_code(char32_t c) {
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x206F) || c == 0x061C || c == 0xFEFF ||
           (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0xE0000 && c <= 0xE0FFF);
}

} // namespace

int utf8_length(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

int utf8_decode(const char* s, int32_t n, char32_t& code) {
    if (n <= 0) return 0;
    auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 < 0x80) {
        code = b0;
        return 1;
    }
    int length = utf8_length(b0);
    if (length == 0 || length > n) return 0;
    // The second byte's range rules out overlong forms, surrogates and codes
    // beyond U+10FFFF.
    auto b1 = static_cast<unsigned char>(s[1]);
    unsigned char low = 0x80, high = 0xBF;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
    if (b1 < low || b1 > high) return 0;
    char32_t c = b0 & (0x7F >> length);
    for (int k = 1; k < length; k++) {
        auto b = static_cast<unsigned char>(s[k]);
        if (!is_continuation(b)) return 0;
        c = (c << 6) | (b & 0x3F);
    }
    code = c;
    return length;
}

namespace {

// wcwidth of the Basic Multilingual Plane, filled as codes are met; kept
// apart per character type (the terminal sets the user's at start-up).
constexpr signed char unknown_width = -2;
signed char bmp_widths[0x10000];
bool widths_ready = false;

} // namespace

void forget_widths() {
    widths_ready = false;
}

int code_width(char32_t c) {
    if (c >= 0x10000) return wcwidth(static_cast<wchar_t>(c));
    if (!widths_ready) {
        std::fill(std::begin(bmp_widths), std::end(bmp_widths), unknown_width);
        widths_ready = true;
    }
    signed char& w = bmp_widths[c];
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

} // namespace console
