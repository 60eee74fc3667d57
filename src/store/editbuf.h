// The edit buffer and the in-line editing commands.
#pragma once

#include <string>

struct Line;

extern int insert_mode;  // 1 insert, 0 overwrite; changed by toggle_insert
extern Line* edit_line;  // the line held in the buffer, or null

int edit_ensure();
int edit_load();
int edit_commit();
int type_char(int c);
int delete_char(int mode);
int delete_to_eol();
int delete_word();
void toggle_insert();
int redraw_edit_line();

void editbuf_reset();
