#include "analysis/filters.h"

#include "store/lines.h"

// COM hides a line without code, MAT one with code that leaves the depth
// as it was.
static bool hidden(int com, int mat, bool no_code, bool moves) {
    return (com && no_code) || (mat && !moves && !no_code);
}

int line_visible(const Line* line) {
    if (line == nullptr) return 0;
    const Filters& f = cur_filters();
    return hidden(f.hide_comments, f.hide_matched, line->no_code, line->moves) ? 0 : 1;
}

bool leaves_a_line(int com, int mat, int comp, bool live) {
    if (!comp) return true;
    for (const Line* line = line_at(1); line != nullptr; line = next_line(line)) {
        if (live ? !hidden(com, mat, line->live_no_code, line->live_moves)
                 : !hidden(com, mat, line->no_code, line->moves))
            return true;
    }
    return false;
}
