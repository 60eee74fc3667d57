// The status line (row 1) and the mode line (last row), drawn field by field.
#pragma once

#include <cstdint>
#include <string>

// Refresh flags: 1 = the field must be redrawn.
extern int dirty_status_bar, dirty_position, dirty_name, dirty_insert, dirty_modified,
    dirty_mode_bar, dirty_com, dirty_mat, dirty_compress, dirty_edit_mode;
// The mode line's syntax field (columns 2 to 28): the document's syntax, or
// mode_note while that is not empty; redrawn with the bar or when flagged.
extern int dirty_syntax;
extern std::string mode_note; // what Ctrl-Q P found; cleared at the next key
// How typing goes in, shown by the status line: 1 insert, 0 overwrite;
// changed by toggle_insert.
extern int insert_mode;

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

void status_reset();

// Writes n at `at` in at least `width` places, padded with blanks before it,
// or after it when `to_left`; returns the end. `at` has room for width or 11
// characters, whichever is more.
char* padded_number(char* at, int32_t n, int width, bool to_left);
