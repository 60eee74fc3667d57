// Undo (Ctrl-U) and redo (Ctrl-Q U): the history's steps taken back and
// replayed, with the cursor and the window following the change.
#pragma once

// Each returns 0 when a step was taken back (replayed) and -1 when there was
// none, when COM or MAT is on and the step would add or remove lines, or
// when memory ran out (after the notice; the text is as it was).
int undo_command();
int redo_command();
