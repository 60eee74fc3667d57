#include "analysis/filters.h"

#include "store/lines.h"

int hide_comments = 0;
int hide_matched = 0;
int compress = 0;
int full_edit = 1;

// COM hides a line without code, MAT one with code that leaves the depth
// as it was.
static bool hidden(int com, int mat, bool no_code, bool moves) {
    return (com && no_code) || (mat && !moves && !no_code);
}

int line_visible(const Line* line) {
    if (line == nullptr) return 0;
    return hidden(hide_comments, hide_matched, line->no_code, line->moves) ? 0 : 1;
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

void update_full_edit() {
    full_edit = (hide_comments || hide_matched) ? 0 : 1;
}

void filters_reset() {
    hide_comments = 0;
    hide_matched = 0;
    compress = 0;
    full_edit = 1;
}
