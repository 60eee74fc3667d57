// Characters in a line's bytes: UTF-8 decoding and where one character the
// user sees begins and ends. The document stays bytes; these functions only
// say how its bytes group, so the cursor and the view never split a
// character.
#pragma once

#include <cstdint>

// The kinds of character a line holds.
enum class CharKind : unsigned char {
    text, // a printable character, with any combining marks that follow it
    tab,  // a tab: it reaches the next tab stop
    byte, // one byte that is not text: a control, DEL, or a byte of an invalid,
          // overlong, cut-off or surrogate sequence, a C1 or format code
};

// One character: its bytes from the start given, its kind, and for text its
// code point and the number of cells it takes (1 or 2).
struct CharSpan {
    int32_t bytes = 1;
    CharKind kind = CharKind::byte;
    char32_t code = 0;
    int width = 1;
};

// The character that starts at byte i of the line (i < len), with text_utf8.
CharSpan char_at(const char* text, int32_t len, int32_t i);
// The byte index of the character after the one at i (i < len), and of the
// character before the one at i (0 < i <= len).
int32_t next_char(const char* text, int32_t len, int32_t i);
int32_t prev_char(const char* text, int32_t len, int32_t i);
