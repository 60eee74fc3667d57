#include "analysis/codes.h"

#include "analysis/analyse.h"
#include "analysis/doc_analysis.h"
#include "store/lines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

int32_t codes_end(const DocStore& d, const Line* line, int32_t upto) {
    const int32_t len = line_len(d, line);
    // A token's codes may depend on its last byte, and a blank ends every
    // token but a few of a byte or two (?\s and the like, and escapes),
    // which a margin of bytes takes in whole.
    constexpr int32_t margin = 16;
    if (upto >= len - margin) return len;
    const char* text = line_text(d, line);
    for (int32_t i = std::max(upto, 0) + margin; i < len; i++)
        if (text[i] == ' ' || text[i] == '\t') return i;
    return len;
}

void line_codes_from(DocAnalysis& da, const DocStore& d, const Line* line, const LexCarry& state,
                     int syntax, unsigned char* out, int32_t upto, int32_t from) {
    const int32_t len = line_len(d, line);
    const int32_t end = codes_end(d, line, upto);
    out[end] = 0;
    if (state.kinds == 0) {
        std::memset(out, 0, static_cast<std::size_t>(end));
        return;
    }
    // Equal states lex every following line the same: a line that begins in
    // the state the pass has reached (the line after the last one drawn,
    // mostly) goes on with it, and its tables are not made again.
    CodesPass& c = da.codes;
    const LexPoint* point =
        from > 0 ? kept_point(da, d, line_number(d, line), state, syntax, from) : nullptr;
    if (point != nullptr) {
        c.pass.start(da, syntax, point->carry);
        c.pass.line_from(line_text(d, line), end, out, point, nullptr);
        c.kinds = UINT32_MAX; // the pass stands inside the line
        return;
    }
    if (c.kinds != da.kinds.generation || c.pass.syntax != syntax || !(c.pass.carry == state)) {
        c.pass.start(da, syntax, state);
        c.kinds = da.kinds.generation;
    }
    c.pass.line(line_text(d, line), end, out);
    // Part of a line leaves the pass in no line's state.
    if (end < len) c.kinds = UINT32_MAX;
}

void line_codes(DocAnalysis& da, const DocStore& d, const Line* line, int syntax,
                unsigned char* out, int32_t upto, int32_t from) {
    const int32_t number = line_number(d, line);
    const LexCarry state = start_state(da, d, number);
    line_codes_from(da, d, line, state, syntax, out, upto, from);
    // Lexed whole in the analysis' own syntax, the line gives the next one's state.
    if (state.kinds != 0 && syntax == da.syntax && da.codes.kinds != UINT32_MAX)
        remember_state(da, d, number + 1, da.codes.pass.carry);
}
