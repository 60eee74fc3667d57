#include "store/editbuf.h"

#include "screen/status.h"

int insert_mode = 1;
Line* edit_line = nullptr;

// The in-line editing commands are bound in the key tables; until they are
// built they refuse, so nothing is marked modified.
int edit_ensure() { return 0; }
int edit_load() { return 0; }
int edit_commit() { return 0; }
int type_char(int) { return -1; }
int delete_char(int) { return -1; }
int delete_to_eol() { return -1; }
int delete_word() { return -1; }
int redraw_edit_line() { return 0; }

void toggle_insert() {
    insert_mode = insert_mode ? 0 : 1;
    dirty_insert = 1;
    update_status();
}

void editbuf_reset() {
    insert_mode = 1;
    edit_line = nullptr;
}
