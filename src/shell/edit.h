// The editing commands: each changes the document at the cursor through the
// document's operations, then puts the cursor and the window right and
// shows the out-of-memory notice when an operation ran out.
#pragma once

#include <cstdint>

struct Line;
struct DocPos;

// The result of a document operation as a command's: 0 when it completed;
// otherwise -1, after the out-of-memory notice when it ran out.
int done(int doc_result);
// The window after a change of the text (the operations' doc_change): it
// keeps its top line when the change left that line alone and moves to show
// `where` when that lies outside; the cursor goes to `where`.
void follow_change(const DocPos& where);

// A line-structure edit refused while a hiding filter is on says so
// (" Lines cannot be split while COM or MAT hides lines. "); -1.
int refused_under_filters(const char* what);

// Each returns 0 when the text changed (or a join was attempted) and -1 when
// nothing changed.
int type_char(int c); // printable keys; redraws the cursor row
// Types the n bytes of one character at the cursor (inserted, or in overwrite
// mode in place of the whole character there) and moves the cursor past it.
int type_text(const char* bytes, int32_t n);
int delete_char(int mode);       // 1: the character under the cursor, 0: the one before it
int cut_to_eol();                // Ctrl-Q Y; redraws the cursor row
int delete_word();               // Ctrl-T; redraws the cursor row
int break_line();                // Enter; redraws the window
int split_at_cursor();           // Ctrl-N: the cursor line split in place
int delete_line(int32_t number); // redraws the window
int delete_cursor_line();        // Ctrl-Y: never the last line of the document
// Switches insert and overwrite; sets dirty_insert and updates the status line.
void toggle_insert();
// Redraws the cursor row from the edit's column on.
void redraw_edit_line();
