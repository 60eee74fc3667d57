// The block: a run of the document's bytes between two marks, copied,
// moved, deleted or written by the Ctrl-K commands. A mark is a line number
// and a byte index in that line; the block is the bytes from the start mark
// up to (not including) the end mark, line ends counted.
#pragma once

#include "store/block_state.h"
#include "store/document.h"

#include <cstdint>

// Put a mark at a document position (the index is cut to the line's end
// when used); the marking shows again. A mark put in a document the block
// does not lie in forgets the other mark first.
void block_set_start(Block& b, const DocStore& d, int32_t number, int32_t index);
void block_set_end(Block& b, const DocStore& d, int32_t number, int32_t index);
// Forgets both marks.
void block_clear(Block& b);
// True when the block lies in the document the commands work on now.
bool block_here(const Block& b, const DocStore& d);
// Both marks at once (unset ones for none), in the document of now when
// either is set.
void block_put(Block& b, const DocStore& d, const BlockMark& start, const BlockMark& end);
// 1 when both marks are set in the document of now and the start lies
// before the end.
int block_valid(const Block& b, const DocStore& d);
// 1 when the block is valid and its marking shown.
int block_shown(const Block& b, const DocStore& d);
// The bytes [from, to) of line `number` (of length len) inside the shown
// block; false when the line has none of it.
bool block_span(const Block& b, const DocStore& d, int32_t number, int32_t len, int32_t& from,
                int32_t& to);
// A mark as a position, its index cut to the line's end.
DocPos block_pos(const DocStore& d, const BlockMark& mark);

// For callers not yet handed the document: the same on the current one.
inline void block_set_start(int32_t number, int32_t index) {
    block_set_start(cur_block(), cur_store(), number, index);
}
inline void block_set_end(int32_t number, int32_t index) {
    block_set_end(cur_block(), cur_store(), number, index);
}
inline void block_clear() {
    block_clear(cur_block());
}
inline bool block_here() {
    return block_here(cur_block(), cur_store());
}
inline void block_put(const BlockMark& start, const BlockMark& end) {
    block_put(cur_block(), cur_store(), start, end);
}
inline int block_valid() {
    return block_valid(cur_block(), cur_store());
}
inline int block_shown() {
    return block_shown(cur_block(), cur_store());
}
inline bool block_span(int32_t number, int32_t len, int32_t& from, int32_t& to) {
    return block_span(cur_block(), cur_store(), number, len, from, to);
}
inline DocPos block_pos(const BlockMark& mark) {
    return block_pos(cur_store(), mark);
}
