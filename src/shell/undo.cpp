#include "shell/undo.h"

#include "analysis/filters.h"
#include "screen/cursor.h"
#include "screen/rows.h"
#include "screen/status.h"
#include "screen/view.h"
#include "shell/edit.h"
#include "shell/loop.h"
#include "shell/message.h"
#include "store/document.h"
#include "store/history.h"
#include "store/lines.h"

namespace {

// Runs undo or redo; `step` is history_undo or history_redo.
int take_step(int (*step)(DocPos&)) {
    DocStore& d = cur_store();
    doc_change_clear();
    DocPos where;
    int result = step(where);
    if (result == DOC_NO_MEMORY) report_no_memory();
    if (result == DOC_TOO_LONG) report_too_long();
    if (result != DOC_DONE) {
        // A step given up halfway was taken back, but lines may have been
        // made anew: the window is built again around the change.
        if (d.change.number != 0) follow_change(DocPos{d.change.number, 0});
        return -1;
    }
    follow_change(where);
    d.saved = history_at_saved();
    cur_view().dirty_modified = 1;
    update_status();
    return 0;
}

} // namespace

int undo_command() {
    if (!history_can_undo() || (!cur_filters().full_edit() && history_undo_changes_structure()))
        return -1;
    return take_step(history_undo);
}

int redo_command() {
    if (!history_can_redo() || (!cur_filters().full_edit() && history_redo_changes_structure()))
        return -1;
    return take_step(history_redo);
}
