// UTF-8: decoding one sequence, and which code points are text a terminal
// can show. Pure functions, used by the key input and by the text's
// characters.
#pragma once

#include "console/console.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace console {

// True for the bytes 0x80..0xBF, which only continue a sequence.
inline bool is_continuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// The number of bytes of the sequence a lead byte begins (2 to 4), or 0 when
// the byte begins none.
inline int utf8_length(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The code point of the valid UTF-8 sequence at s (n bytes available) and its
// length, or 0 when the bytes there are no valid sequence (invalid, overlong,
// cut off, a surrogate or beyond U+10FFFF). Inline: the view decodes every
// character of the rows it draws.
inline int utf8_decode(const char* s, int32_t n, char32_t& code) {
    if (n <= 0) return 0;
    auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 < 0x80) {
        code = b0;
        return 1;
    }
    // The common two- and three-byte forms whose second byte may be any
    // continuation byte take the short way.
    auto b1 = static_cast<unsigned char>(n >= 2 ? s[1] : 0);
    if (b0 >= 0xC2 && b0 < 0xE0 && is_continuation(b1)) {
        code = static_cast<char32_t>(((b0 & 0x1F) << 6) | (b1 & 0x3F));
        return 2;
    }
    if (b0 > 0xE0 && b0 < 0xF0 && b0 != 0xED && n >= 3 && is_continuation(b1) &&
        is_continuation(static_cast<unsigned char>(s[2]))) {
        code = static_cast<char32_t>(((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (s[2] & 0x3F));
        return 3;
    }
    int length = utf8_length(b0);
    if (length == 0 || length > n) return 0;
    // The second byte's range rules out overlong forms, surrogates and codes
    // beyond U+10FFFF.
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
// The cells the C library gives a code point (wcwidth, remembered per code),
// -1 for one it cannot show.
int code_width(char32_t c);
// Forgets the remembered widths, after the character type changed.
void forget_widths();
// True when the code point shows as a character of its own or a mark on one
// (no control, no format code, no code the C library cannot measure).
bool is_text_code(char32_t code);

// The cells of a code point from U+0080 on, for text_width when it is not
// remembered yet.
int measure_text_width(char32_t code);
// The cells a code point from U+0080 on takes as text: 1 or 2, 0 for a
// combining mark, -1 when it is no text (is_text_code). The same as
// is_text_code(code) ? code_width(code) : -1, remembered per code (in the
// console's widths, cleared by forget_widths).
inline int text_width(char32_t code) {
    if (code < 0x10000 && con.widths.text[code] != 0) return con.widths.text[code] - 2;
    return measure_text_width(code);
}

// True when the bytes are exactly one valid sequence of a text code point:
// what typing such a character sends.
bool is_typed_character(std::string_view bytes);

// Appends the UTF-8 bytes of code point c.
void append_utf8(std::string& s, char32_t c);

} // namespace console
