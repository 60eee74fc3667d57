#include "analysis/codes.h"

#include "analysis/analyse.h"
#include "analysis/dialect.h"
#include "analysis/kinds.h"
#include "analysis/syntax.h"
#include "store/lines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

LexPass pass; // reused, so its level tables keep their room
// The generation of the kinds table the pass's tables were made in (none
// before the pass first starts).
uint32_t pass_kinds = UINT32_MAX;

} // namespace

int32_t codes_end(const Line* line, int32_t upto) {
    const int32_t len = line_len(line);
    // A token's codes may depend on its last byte, and a blank ends every
    // token but a few of a byte or two (?\s and the like, and escapes),
    // which a margin of bytes takes in whole.
    constexpr int32_t margin = 16;
    if (upto >= len - margin) return len;
    const char* text = line_text(line);
    for (int32_t i = std::max(upto, 0) + margin; i < len; i++)
        if (text[i] == ' ' || text[i] == '\t') return i;
    return len;
}

void line_codes_from(const Line* line, const LexCarry& state, int syntax, unsigned char* out,
                     int32_t upto) {
    const int32_t len = line_len(line);
    const int32_t end = codes_end(line, upto);
    out[end] = 0;
    if (state.kinds == 0) {
        std::memset(out, 0, static_cast<std::size_t>(end));
        return;
    }
    // Equal states lex every following line the same: a line that begins in
    // the state the pass has reached (the line after the last one drawn,
    // mostly) goes on with it, and its tables are not made again.
    if (pass_kinds != kinds_generation() || pass.syntax != syntax || !(pass.carry == state)) {
        pass.start(syntax, state);
        pass_kinds = kinds_generation();
    }
    pass.line(line_text(line), end, out);
    // Part of a line leaves the pass in no line's state.
    if (end < len) pass_kinds = UINT32_MAX;
}

void line_codes(const Line* line, int syntax, unsigned char* out, int32_t upto) {
    const int32_t number = line_number(line);
    const LexCarry state = start_state(number);
    line_codes_from(line, state, syntax, out, upto);
    // Lexed whole in the analysis' own syntax, the line gives the next one's state.
    if (state.kinds != 0 && syntax == current_syntax && pass_kinds != UINT32_MAX)
        remember_state(number + 1, pass.carry);
}
