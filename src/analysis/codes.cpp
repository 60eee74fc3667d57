#include "analysis/codes.h"

#include "analysis/analyse.h"
#include "analysis/dialect.h"
#include "analysis/kinds.h"
#include "analysis/syntax.h"
#include "store/lines.h"

#include <cstdint>
#include <cstring>

namespace {

LexPass pass; // reused, so its level tables keep their room
// The generation of the kinds table the pass's tables were made in (none
// before the pass first starts).
uint32_t pass_kinds = UINT32_MAX;

} // namespace

void line_codes_from(const Line* line, const LexCarry& state, int syntax, unsigned char* out) {
    const int32_t len = line_len(line);
    out[len] = 0;
    if (state.kinds == 0) {
        std::memset(out, 0, static_cast<std::size_t>(len));
        return;
    }
    // Equal states lex every following line the same: a line that begins in
    // the state the pass has reached (the line after the last one drawn,
    // mostly) goes on with it, and its tables are not made again.
    if (pass_kinds != kinds_generation() || pass.syntax != syntax || !(pass.carry == state)) {
        pass.start(syntax, state);
        pass_kinds = kinds_generation();
    }
    pass.line(line_text(line), len, out);
}

void line_codes(const Line* line, int syntax, unsigned char* out) {
    const int32_t number = line_number(line);
    const LexCarry state = start_state(number);
    line_codes_from(line, state, syntax, out);
    // Lexed in the analysis' own syntax, the line gives the next one's state.
    if (state.kinds != 0 && syntax == current_syntax) remember_state(number + 1, pass.carry);
}
