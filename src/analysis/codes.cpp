#include "analysis/codes.h"

#include "analysis/dialect.h"
#include "store/lines.h"

#include <cstring>

namespace {

LexPass pass; // reused, so its level tables keep their room

} // namespace

void line_codes(const Line* line, int syntax, unsigned char* out) {
    out[line->len] = 0;
    if (line->lex_start.kinds == 0) {
        std::memset(out, 0, static_cast<std::size_t>(line->len));
        return;
    }
    pass.start(syntax, line->lex_start);
    pass.line(line->text, line->len, out);
}
