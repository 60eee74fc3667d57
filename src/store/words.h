// Word and blank spans: the scans behind word motion, tab alignment and
// Ctrl-T.
#pragma once

#include <cstdint>

// A word character is an ASCII letter or digit.
bool is_word_char(char c);
// A blank, for the items Tab aligns under, is a space or a tab.
bool is_blank(char c);
// With count > 0, the offset from start of the next word start within the
// count characters from start (count when there is none); with count < 0,
// the (negative) offset of the start of the word that ends at or before
// start[-1], within the -count characters before start (count when none).
int32_t word_span(const char* start, int32_t count);
// The offset of the first non-blank after the first run of blanks within
// the count characters from start; count when only blanks follow, count + 1
// when there is no blank, 0 when count <= 0.
int32_t blank_span(const char* start, int32_t count);
