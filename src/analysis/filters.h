// Visibility filters: COM hides lines without code, MAT lines that leave the
// depth unchanged, COMPRESS closes up the rows of hidden lines. Each view
// has its own (Filters), handed to line_visible.
#pragma once

#include "analysis/doc_analysis.h"

struct Line;

// 1 when the line is shown under the filters, 0 when hidden (null: 0).
int line_visible(const Filters& f, const Line* line);
// True when COMPRESS with these filters would leave some line to show: a
// line is shown when neither given filter hides it. `live` judges the lines
// by their flags as the text stands now (what a filter key takes), else by
// those of the last analysis.
bool leaves_a_line(const DocStore& d, int com, int mat, int comp, bool live);

// For callers not yet handed the document: the same on the current one.
inline int line_visible(const Line* line) {
    return line_visible(cur_filters(), line);
}
inline bool leaves_a_line(int com, int mat, int comp, bool live) {
    return leaves_a_line(cur_store(), com, mat, comp, live);
}
