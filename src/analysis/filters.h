// Visibility filters: COM hides lines without code, MAT lines that leave the
// depth unchanged, COMPRESS closes up the rows of hidden lines.
#pragma once

struct Line;

extern int hide_comments; // COM; changed by toggle_com
extern int hide_matched;  // MAT; changed by toggle_mat
extern int compress;      // COMPRESS; changed by toggle_compress
extern int full_edit;     // 1 exactly while neither COM nor MAT is on

// 1 when the line is shown under the filters, 0 when hidden (null: 0).
int line_visible(const Line* line);
// Sets full_edit from the filters: line-structure edits are allowed exactly
// while neither COM nor MAT is on.
void update_full_edit();
// True when COMPRESS with these filters would leave some line to show: a
// line is shown when neither given filter hides it. `live` judges the lines
// by their flags as the text stands now (what a filter key takes), else by
// those of the last analysis.
bool leaves_a_line(int com, int mat, int comp, bool live);

void filters_reset();
