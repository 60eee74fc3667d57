// The attribute codes of one line, made when they are wanted: the line is
// lexed afresh from the state where it begins.
#pragma once

#include "store/lines.h"

// Writes the line's codes in `syntax` into out (len codes and a 0 after
// them; out holds len + 1), lexed from its start_state. A line never analysed
// is plain throughout.
void line_codes(const Line* line, int syntax, unsigned char* out);
// The same, lexed from `state`.
void line_codes_from(const Line* line, const LexCarry& state, int syntax, unsigned char* out);
