// The edit buffer and the in-line editing commands.
#pragma once

#include <cstdint>
#include <string>

struct Line;

extern int insert_mode;          // 1 insert, 0 overwrite; changed by toggle_insert
extern Line* edit_line;          // the line held in the buffer, or null
extern char* edit_text;          // the held line's text, NUL-terminated; edit_cap bytes
extern unsigned char* edit_attr; // one attribute code per character of edit_text
extern int32_t edit_len;         // the held line's length; goes into its record at the commit
extern int32_t edit_cap;         // bytes each buffer block holds (0 before the first load)

// Makes the buffer hold the cursor line, committing another held line
// first. 0, or -1 when that commit or the buffer's growth ran out of memory.
int edit_ensure();
// Copies the cursor line into the buffer. 0, or -1 when the buffer could not
// grow to the line (the notice is shown, nothing is held then).
int edit_load();
// Writes the held line into fresh blocks of its record and empties the
// buffer. 0 (also when nothing is held), or -1 after the out-of-memory notice
// with the buffer still holding the line and the record untouched.
int edit_commit();
// The length of the line as it is being edited: the buffer's for the held line.
int32_t held_len(const Line* line);
// Its text likewise: the buffer's for the held line.
const char* held_text(const Line* line);

// The in-line commands act on the cursor line at col_index. Each returns 0
// when the text changed (or a join was attempted) and -1 when nothing changed.
int type_char(int c);
// Types the n bytes of one character at the cursor (insert, or in overwrite
// mode in place of the whole character there) and moves the cursor past it.
int type_text(const char* bytes, int32_t n);
int delete_char(int mode); // 1: the character under the cursor, 0: the one before it
int delete_to_eol();       // the caller then calls redraw_edit_line
int delete_word();         // redraws the cursor row
// Switches insert and overwrite; sets dirty_insert and updates the status line.
void toggle_insert();
// Commits and redraws the cursor row from the screen cursor on; -1 (nothing
// drawn) when the commit failed.
int redraw_edit_line();

// Empties the buffer without committing and releases its blocks.
void editbuf_reset();
