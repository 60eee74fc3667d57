#include "screen/view_filters.h"

#include "analysis/filters.h"
#include "screen/rows.h"
#include "screen/status.h"
#include "screen/view.h"

// COM and MAT: a hiding filter also decides whether line-structure edits
// are allowed, shown in the edit-mode field.
static void toggle_hiding(int& filter, int& dirty_field) {
    filter = filter ? 0 : 1;
    dirty_field = 1;
    cur_screen().dirty_edit_mode = 1;
    refresh_view();
}

void toggle_com() {
    toggle_hiding(cur_filters().hide_comments, cur_screen().dirty_com);
}

void toggle_mat() {
    toggle_hiding(cur_filters().hide_matched, cur_screen().dirty_mat);
}

void toggle_compress() {
    cur_filters().compress = cur_filters().compress ? 0 : 1;
    cur_screen().dirty_compress = 1;
    refresh_view();
}
