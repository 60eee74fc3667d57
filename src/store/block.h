// The block: a run of the document's bytes between two marks, copied,
// moved, deleted or written by the Ctrl-K commands. A mark is a line number
// and a byte index in that line; the block is the bytes from the start mark
// up to (not including) the end mark, line ends counted.
#pragma once

#include "store/document.h"

#include <cstdint>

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
// The block the commands work on: set by the shell (a bridge while the
// block's functions are not yet handed it).
extern Block* current_block;
inline Block& cur_block() {
    return *current_block;
}

// Put a mark at a document position (the index is cut to the line's end
// when used); the marking shows again. A mark put in a document the block
// does not lie in forgets the other mark first.
void block_set_start(int32_t number, int32_t index);
void block_set_end(int32_t number, int32_t index);
// Forgets both marks.
void block_clear();
// True when the block lies in the document the commands work on now.
bool block_here();
// Both marks at once (unset ones for none), in the document of now when
// either is set.
void block_put(const BlockMark& start, const BlockMark& end);
// 1 when both marks are set in the document of now and the start lies
// before the end.
int block_valid();
// 1 when the block is valid and its marking shown.
int block_shown();
// The bytes [from, to) of line `number` (of length len) inside the shown
// block; false when the line has none of it.
bool block_span(int32_t number, int32_t len, int32_t& from, int32_t& to);
// A mark as a position, its index cut to the line's end.
DocPos block_pos(const BlockMark& mark);
