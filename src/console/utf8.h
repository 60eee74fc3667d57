// UTF-8: decoding one sequence, and which code points are text a terminal
// can show. Pure functions, used by the key input and by the text's
// characters.
#pragma once

#include <cstdint>
#include <string_view>

namespace console {

// The code point of the valid UTF-8 sequence at s (n bytes available) and its
// length, or 0 when the bytes there are no valid sequence (invalid, overlong,
// cut off, a surrogate or beyond U+10FFFF).
int utf8_decode(const char* s, int32_t n, char32_t& code);
// The number of bytes of the sequence a lead byte begins (2 to 4), or 0 when
// the byte begins none.
int utf8_length(unsigned char lead);
// The cells the C library gives a code point (wcwidth, remembered per code),
// -1 for one it cannot show.
int code_width(char32_t c);
// Forgets the remembered widths, after the character type changed.
void forget_widths();
// True for the bytes 0x80..0xBF, which only continue a sequence.
bool is_continuation(unsigned char b);
// True when the code point shows as a character of its own or a mark on one
// (no control, no format code, no code the C library cannot measure).
bool is_text_code(char32_t code);

// True when the bytes are exactly one valid sequence of a text code point:
// what typing such a character sends.
bool is_typed_character(std::string_view bytes);

} // namespace console
