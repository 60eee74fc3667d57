// Word and blank spans: the scans behind word motion, tab alignment and
// Ctrl-T.
#pragma once

#include <cstdint>

// A word character is a letter, a mark or a decimal digit, by its Unicode
// general category (ASCII letters and digits, CJK ideographs and the rest).
bool is_word_code(char32_t code);
// A blank, for the items Tab aligns under, is a space or a tab.
bool is_blank(char c);
// With count > 0, the offset from start of the next word start within the
// count bytes from start (count when there is none); with count < 0, the
// (negative) offset of the start of the word that ends at or before
// start[-1], within the -count bytes before start (count when none). The
// bytes group into characters as the line's do (store/chars.h); a character
// is a word character by its code point, marks going with it, and a byte
// that is no text is none.
int32_t word_span(const char* start, int32_t count);
// The offset of the first non-blank after the first run of blanks within
// the count characters from start; count when only blanks follow, count + 1
// when there is no blank, 0 when count <= 0.
int32_t blank_span(const char* start, int32_t count);
