#include "analysis/filters.h"
int hide_comments = 0, hide_matched = 0, compress = 0, full_edit = 1;
int line_visible(const Line* line) { return line != nullptr; }
void toggle_com() {}
void toggle_mat() {}
void toggle_compress() {}
void filters_reset() {}
