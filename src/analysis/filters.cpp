/*
 * Filter switches are plain globals read afresh by each line_visible call, so toggling one needs
 * no pass over the lines.
 */
#include "analysis/filters.h"

#include "store/lines.h"

int hide_comments = 0;
int hide_matched = 0;
int compress = 0;
int full_edit = 1;

int line_visible(const Line* line) {
    if (line == nullptr) return 0;
    if (hide_comments && line->no_code != 0) return 0;
    // A line without code stays visible under MAT alone.
    if (hide_matched && line->moves == 0 && line->no_code == 0) return 0;
    return 1;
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
