// The attribute codes of one line, made when they are wanted: the line is
// lexed afresh from the state where it begins.
#pragma once

struct Line;

// Writes the line's codes in `syntax` into out (len codes and a 0 after
// them; out holds len + 1), lexed from its lex_start. A line never analysed
// is plain throughout.
void line_codes(const Line* line, int syntax, unsigned char* out);
