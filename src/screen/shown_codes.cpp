#include "screen/shown_codes.h"

#include "analysis/analyse.h"
#include "analysis/codes.h"
#include "analysis/doc_analysis.h"
#include "analysis/lexer.h"
#include "analysis/syntax.h"
#include "screen/view.h"
#include "search/scan.h"
#include "store/alloc.h"
#include "store/kept_codes.h"
#include "store/lines.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The codes the line shows, into out (len + 1), of its first `upto` bytes
// at least; lexed from `state` when it holds none of its own and a state is
// given.
void make_shown(const Line* line, const LexCarry* state, unsigned char* out,
                int32_t upto = INT32_MAX, int32_t from = 0) {
    const unsigned char* own = kept_codes(line);
    const int32_t end = own != nullptr || line->own_codes ? codes_end(line, upto) : 0;
    const auto skip = static_cast<std::size_t>(std::clamp(from, 0, end));
    if (own != nullptr)
        std::memcpy(out + skip, own + skip, static_cast<std::size_t>(end) + 1 - skip);
    else if (line->own_codes)
        std::memset(out + skip, ATTR_PLAIN, static_cast<std::size_t>(end) + 1 - skip);
    else if (state != nullptr)
        line_codes_from(line, *state, cur_analysis().syntax, out, upto, from);
    else
        line_codes(line, cur_analysis().syntax, out, upto, from);
    paint_marks(line, out);
}

} // namespace

const unsigned char* shown_codes(const Line* line, int32_t upto, int32_t from) {
    std::vector<unsigned char>& codes = cur_screen().row_codes;
    codes.resize(static_cast<std::size_t>(line_len(line)) + 1);
    make_shown(line, nullptr, codes.data(), upto, from);
    return codes.data();
}

namespace {

bool hold_one(Line* line) {
    if (line->own_codes && !line->marked) return true;
    const LexCarry state = start_state(line_number(line));
    if (state.kinds == 0) return true;
    auto* block =
        static_cast<unsigned char*>(mem_alloc(static_cast<std::size_t>(line_len(line)) + 1));
    if (block == nullptr) return false;
    make_shown(line, &state, block);
    if (!kept_give(line, block)) return false;
    line->marked = 0; // the marks are in its codes now
    return true;
}

} // namespace

bool hold_shown_codes(Line* line, bool after) {
    if (after && !keep_state(line)) return false;
    if (cur_analysis().syntax != syntax_classic) return true;
    if (!after) return hold_one(line);
    // When the line could not keep its state, the lines from it up to the
    // next that keeps one have their states made from the lines before, so
    // they keep what they show now.
    for (Line* l = line; l != nullptr && !l->held; l = next_line(l))
        if (!hold_one(l)) return false;
    return true;
}
