// The status line (row 1) and the mode line (last row), drawn field by field.
#pragma once

#include <cstdint>
#include <string>

// A notice over the whole mode line, drawn as a message is but waiting for no
// key; the mode line's fields come back when it is cleared.
void show_mode_notice(const std::string& text);
void clear_mode_notice(); // does nothing when no notice is up
// Shows the first key of a two-key command ("^K") on the status line while
// the second is awaited; an empty text takes it away.
void show_pending_keys(const char* keys);

// Sets every refresh flag.
void mark_all_dirty();
void update_status();   // draws the flagged status-line fields
void update_mode_bar(); // draws the flagged mode-line fields
// The mode line's row: the console's last, below every view.
int mode_row();

// Writes n at `at` in at least `width` places, padded with blanks before it,
// or after it when `to_left`; returns the end. `at` has room for width or 11
// characters, whichever is more.
char* padded_number(char* at, int32_t n, int width, bool to_left);
