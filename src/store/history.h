// The undo history: every document operation records the bytes it removed
// and put in, grouped into steps that undo and redo take back and replay
// whole.
//
// A record says: at line `number`, byte `index`, the bytes `removed` gave way
// to the bytes `inserted` (line ends as '\n'). Records live in one list,
// oldest first; those after the current point are the undone steps that
// redo replays, and the next new record drops them.
#pragma once

#include "store/document.h"

#include <cstddef>
#include <cstdint>

// The newest steps always kept, however much they take (History::limit).
constexpr int64_t history_kept_steps = 10;

// Ends the open step: the next record starts a new one. The command loop
// calls it around every command but typing, so a run of typed characters
// stays one step.
void history_close_step(DocStore& d, const Block& block);
// Forgets every step (a document was loaded); the text as it is now is the
// saved state.
void history_clear(DocStore& d);
// The text as it is now is the one on disk.
void history_mark_saved(DocStore& d);
// 1 once, the first time the limit has dropped steps since the document was
// loaded; else 0.
int history_take_dropped(DocStore& d);
// 1 when the text is the one last saved, reached by undo or redo.
int history_at_saved(const DocStore& d);

int history_can_undo(const DocStore& d);
int history_can_redo(const DocStore& d);
// 1 when undoing (redoing) the next step would add or remove lines.
int history_undo_changes_structure(const DocStore& d);
int history_redo_changes_structure(const DocStore& d);

// Takes back the newest done step (replays the oldest undone one). DOC_DONE with `where` the place
// of the change (for a redo, the end of what it put in); DOC_REFUSED when there is no step;
// DOC_NO_MEMORY with the text and the history as they were.
int history_undo(DocStore& d, Block& block, DocPos& where);
int history_redo(DocStore& d, Block& block, DocPos& where);

// Called by the document operations: prepare builds the record of an edit
// about to be made (DOC_DONE, or DOC_NO_MEMORY with nothing changed); once
// the edit is done, commit adds it to the history, and cancel drops it when
// the edit failed. Nothing is recorded while undo or redo applies a step.
int history_prepare(DocStore& d, Block& block, DocPos at, std::size_t remove, const char* text,
                    std::size_t n);
void history_commit(DocStore& d, Block& block);
void history_cancel(DocStore& d);

// For callers not yet handed the document: the same on the current one.
inline void history_close_step() {
    history_close_step(cur_store(), cur_block());
}
inline void history_clear() {
    history_clear(cur_store());
}
inline void history_mark_saved() {
    history_mark_saved(cur_store());
}
inline int history_take_dropped() {
    return history_take_dropped(cur_store());
}
inline int history_at_saved() {
    return history_at_saved(cur_store());
}
inline int history_can_undo() {
    return history_can_undo(cur_store());
}
inline int history_can_redo() {
    return history_can_redo(cur_store());
}
inline int history_undo_changes_structure() {
    return history_undo_changes_structure(cur_store());
}
inline int history_redo_changes_structure() {
    return history_redo_changes_structure(cur_store());
}
inline int history_undo(DocPos& where) {
    return history_undo(cur_store(), cur_block(), where);
}
inline int history_redo(DocPos& where) {
    return history_redo(cur_store(), cur_block(), where);
}
inline int history_prepare(DocPos at, std::size_t remove, const char* text, std::size_t n) {
    return history_prepare(cur_store(), cur_block(), at, remove, text, n);
}
inline void history_commit() {
    history_commit(cur_store(), cur_block());
}
inline void history_cancel() {
    history_cancel(cur_store());
}
