// The store's part of a document: its lines, its name and file format, and
// its undo history. Every document has one; the store's functions work on
// the one the editor shows now (cur_store) until they are handed theirs.
#pragma once

struct DocStore {};

// The document the commands work on now: set by the shell whenever it
// shows another document or view (a bridge while the store's functions are
// not yet handed their document).
extern DocStore* current_store;
inline DocStore& cur_store() {
    return *current_store;
}
