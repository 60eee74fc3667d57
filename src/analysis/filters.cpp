#include "analysis/filters.h"

#include "store/lines.h"

// COM hides a line without code, MAT one with code that leaves the depth
// as it was.
static bool hidden(int com, int mat, bool no_code, bool moves) {
    return (com && no_code) || (mat && !moves && !no_code);
}

int line_visible(const Filters& f, const Line* line) {
    if (line == nullptr) return 0;
    return hidden(f.hide_comments, f.hide_matched, line->no_code, line->moves) ? 0 : 1;
}

bool leaves_a_line(const DocStore& d, int com, int mat, int comp, bool live) {
    if (!comp) return true;
    for (const Line* line = line_at(d, 1); line != nullptr; line = next_line(d, line)) {
        if (live ? !hidden(com, mat, line->live_no_code, line->live_moves)
                 : !hidden(com, mat, line->no_code, line->moves))
            return true;
    }
    return false;
}
