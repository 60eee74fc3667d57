// The attribute codes of one line, made when they are wanted: the line is
// lexed afresh from the state where it begins.
#pragma once

#include "analysis/analysis_bridge.h"
#include "store/lines.h"

#include <cstdint>

// Writes the line's codes in `syntax` into out (len codes and a 0 after
// them; out holds len + 1), lexed from its start_state. A line never analysed
// is plain throughout. With `upto` below the length only the codes of the
// first `upto` bytes are written, and those are the ones of the whole line:
// the bytes are lexed a little further, up to a blank. With `from`, the
// codes before byte `from` may be left unwritten: a long line is lexed from
// the point the analysis keeps before it, when it keeps one.
void line_codes(DocAnalysis& da, const DocStore& d, const Line* line, int syntax,
                unsigned char* out, int32_t upto = INT32_MAX, int32_t from = 0);
// The same, lexed from `state`.
void line_codes_from(DocAnalysis& da, const DocStore& d, const Line* line, const LexCarry& state,
                     int syntax, unsigned char* out, int32_t upto = INT32_MAX, int32_t from = 0);
// Where lexing the line may stop so that its first `upto` bytes get the
// codes of the whole line: at a blank (space or tab) a few bytes after
// them, when it has one; else its length.
int32_t codes_end(const DocStore& d, const Line* line, int32_t upto);

// For callers not yet handed the document: the same on the current one.
inline void line_codes(const Line* line, int syntax, unsigned char* out, int32_t upto = INT32_MAX,
                       int32_t from = 0) {
    line_codes(cur_analysis(), cur_store(), line, syntax, out, upto, from);
}
inline void line_codes_from(const Line* line, const LexCarry& state, int syntax, unsigned char* out,
                            int32_t upto = INT32_MAX, int32_t from = 0) {
    line_codes_from(cur_analysis(), cur_store(), line, state, syntax, out, upto, from);
}
inline int32_t codes_end(const Line* line, int32_t upto) {
    return codes_end(cur_store(), line, upto);
}
