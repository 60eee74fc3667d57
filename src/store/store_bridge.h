// The document the commands work on now: set by the shell whenever it
// shows another document or view (a bridge for the callers not yet handed
// their document). Declared apart from DocStore so that the headers it
// includes can name it too.
#pragma once

struct DocStore;

extern DocStore* current_store;
inline DocStore& cur_store() {
    return *current_store;
}
