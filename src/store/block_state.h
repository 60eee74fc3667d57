// The block's marks and flags, apart from its functions (store/block.h), so
// that the line table's header can name the block a load clears.
#pragma once

#include <cstdint>

struct DocStore;

struct BlockMark {
    int32_t number = 0; // 0: not set
    int32_t index = 0;
};

// The one block of the editor (in at most one document).
struct Block {
    // The store of the document the marks lie in; null while neither is set.
    // A mark set in another document ends the block here.
    const DocStore* store = nullptr;
    BlockMark start;       // set by Ctrl-K B (and by a mouse drag)
    BlockMark end;         // set by Ctrl-K K (and by a mouse drag)
    int hidden = 0;        // 1 while Ctrl-K H hides the marking
    int is_form = 0;       // 1 when Ctrl-K T made the block (a further Ctrl-K T widens it)
    BlockMark form_cursor; // where the cursor stood at the last Ctrl-K T
};
// The block the commands work on: set by the shell (a bridge for the
// callers not yet handed it).
extern Block* current_block;
inline Block& cur_block() {
    return *current_block;
}
