#include "screen/status.h"
int dirty_status_bar = 1, dirty_position = 1, dirty_name = 1, dirty_insert = 1,
    dirty_modified = 1, dirty_mode_bar = 1, dirty_com = 1, dirty_mat = 1, dirty_compress = 1,
    dirty_edit_mode = 1;
void mark_all_dirty() {}
void update_status() {}
void update_mode_bar() {}
void status_reset() {}
