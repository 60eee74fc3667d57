// Visibility filters: COM hides lines without code, MAT lines that leave the
// depth unchanged, COMPRESS closes up the rows of hidden lines. Each view
// has its own (Filters, in cur_filters).
#pragma once

#include "analysis/doc_analysis.h"

struct Line;

// 1 when the line is shown under the filters, 0 when hidden (null: 0).
int line_visible(const Line* line);
// True when COMPRESS with these filters would leave some line to show: a
// line is shown when neither given filter hides it. `live` judges the lines
// by their flags as the text stands now (what a filter key takes), else by
// those of the last analysis.
bool leaves_a_line(int com, int mat, int comp, bool live);
