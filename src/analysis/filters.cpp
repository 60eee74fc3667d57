#include "analysis/filters.h"

#include "screen/rows.h"
#include "screen/status.h"
#include "store/lines.h"

int hide_comments = 0;
int hide_matched = 0;
int compress = 0;
int full_edit = 1;

int line_visible(const Line* line) {
    if (line == nullptr) return 0;
    if (hide_comments && line->no_code != 0) return 0;
    if (hide_matched && line->depth_drop == 0 && line->no_code == 0) return 0;
    return 1;
}

// Line-structure edits are allowed exactly while neither COM nor MAT is on.
static void update_edit_mode() {
    dirty_edit_mode = 1;
    full_edit = (hide_comments || hide_matched) ? 0 : 1;
}

void toggle_com() {
    hide_comments = hide_comments ? 0 : 1;
    dirty_com = 1;
    update_edit_mode();
    refresh_view();
}

void toggle_mat() {
    hide_matched = hide_matched ? 0 : 1;
    dirty_mat = 1;
    update_edit_mode();
    refresh_view();
}

void toggle_compress() {
    compress = compress ? 0 : 1;
    dirty_compress = 1;
    refresh_view();
}

void filters_reset() {
    hide_comments = 0;
    hide_matched = 0;
    compress = 0;
    full_edit = 1;
}
