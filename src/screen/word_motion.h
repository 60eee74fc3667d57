// Word motion and tab alignment: cursor commands that move by the text.
#pragma once

// Each moves through set_col and returns 0.
int word_left();  // start of the current or previous word; wraps up at column 1
int word_right(); // start of the next word; wraps down at the end of the line
int tab_align();  // beyond the end: under the next item of the line above
