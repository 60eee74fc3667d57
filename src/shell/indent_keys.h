// The keys that indent LISP code in the dialects: Tab puts the cursor's line
// at the column its dialect gives, Enter puts the new line there, Alt-Q
// re-indents the top-level form around the cursor and Ctrl-K I the lines of
// the block. Only leading blanks change (the indentation is written with
// spaces), so Tab, Alt-Q and Ctrl-K I work while COM or MAT hides lines;
// each is one undo step. In the classic syntax Tab and Enter are the
// classic ones and Alt-Q and Ctrl-K I do nothing.
#pragma once

#include <cstdint>

// Each returns 0 when the text changed, else -1.

// Tab: the cursor keeps its place in the text, or goes to the first
// non-blank when it stood in the indentation; on a blank line it goes to the
// column, beyond the end (a blank line keeps no blanks). A line that begins
// inside a string or a block comment, or with a ";;;" comment, is left as it
// is: Tab then aligns the cursor as in the classic syntax.
int indent_tab();
// Enter in insert mode: the line is broken at the cursor, the blanks on
// either side of the break go, and the new line starts at its column (an
// empty new line has the cursor there, beyond its end). A break inside a
// string or a block comment, or before a ";;;" comment, is the classic one,
// which is also what overwrite mode and COM and MAT get.
int indent_enter();
// Alt-Q.
int indent_form();
// Ctrl-K I: the lines from the block's start to its end (a block that ends
// at the start of a line leaves that line out).
int indent_block();
// Lines first..last at their columns, as Ctrl-K I puts a block's lines (the
// structural commands re-indent the lines they changed with it).
int indent_range(int32_t first, int32_t last);
