// The view toggles of the filters: each flips its filter, flags its mode-line
// field and redraws the window.
#pragma once

void toggle_com();      // F7
void toggle_mat();      // F8
void toggle_compress(); // F9
