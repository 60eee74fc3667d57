#include "screen/shown_codes.h"

#include "analysis/codes.h"
#include "analysis/syntax.h"
#include "search/scan.h"
#include "store/alloc.h"
#include "store/kept_codes.h"
#include "store/lines.h"

#include <cstring>
#include <vector>

namespace {

std::vector<unsigned char> row_codes; // the scratch row of shown_codes

// The codes the line shows, into out (len + 1).
void make_shown(const Line* line, unsigned char* out) {
    const unsigned char* own = kept_codes(line);
    if (own != nullptr)
        std::memcpy(out, own, static_cast<std::size_t>(line->len) + 1);
    else
        line_codes(line, current_syntax, out);
    paint_marks(line, out);
}

} // namespace

const unsigned char* shown_codes(const Line* line) {
    row_codes.resize(static_cast<std::size_t>(line->len) + 1);
    make_shown(line, row_codes.data());
    return row_codes.data();
}

bool hold_shown_codes(Line* line) {
    if (current_syntax != syntax_classic || line->lex_start.kinds == 0) return true;
    if (line->own_codes && !line->marked) return true;
    auto* block = static_cast<unsigned char*>(mem_alloc(static_cast<std::size_t>(line->len) + 1));
    if (block == nullptr) return false;
    make_shown(line, block);
    if (!kept_give(line, block)) return false;
    line->marked = 0; // the marks are in its codes now
    return true;
}
