/*
 * Keeps the block's two marks and works out which bytes lie between them. Setting one mark first
 * ties the block to the given store, dropping marks made in another. Validity is judged at each
 * query, not when a mark is set, so marks may stand in either order or past the end of the text
 * meanwhile. block_span relies on block_shown, and that on block_valid.
 */
#include "store/block.h"

#include "store/lines.h"

Block* current_block = nullptr;

namespace {

bool before(const BlockMark& a, const BlockMark& b) {
    return a.number < b.number || (a.number == b.number && a.index < b.index);
}

// A mark set in another document than the block's ends the block there.
void block_to_here(Block& b, const DocStore& d) {
    if (!block_here(b, d)) {
        b = Block{};
        b.store = &d;
    }
}

} // namespace

void block_set_start(Block& b, const DocStore& d, int32_t number, int32_t index) {
    block_to_here(b, d);
    b.start = BlockMark{number, index};
    b.hidden = 0;
    b.is_form = 0;
}

void block_set_end(Block& b, const DocStore& d, int32_t number, int32_t index) {
    block_to_here(b, d);
    b.end = BlockMark{number, index};
    b.hidden = 0;
    b.is_form = 0;
}

void block_clear(Block& b) {
    b.start = b.end = BlockMark{};
    b.is_form = 0;
    b.store = nullptr;
}

bool block_here(const Block& b, const DocStore& d) {
    return b.store == &d;
}

void block_put(Block& b, const DocStore& d, const BlockMark& start, const BlockMark& end) {
    b.start = start;
    b.end = end;
    // With neither mark set the block belongs to no store, so block_here is false.
    b.store = start.number != 0 || end.number != 0 ? &d : nullptr;
}

int block_valid(const Block& b, const DocStore& d) {
    // Equal marks fail before(), so an empty block is not valid.
    return b.store == &d && b.start.number > 0 && b.end.number > 0 &&
                   b.start.number <= d.line_count && b.end.number <= d.line_count &&
                   before(b.start, b.end)
               ? 1
               : 0;
}

int block_shown(const Block& b, const DocStore& d) {
    return block_valid(b, d) && !b.hidden ? 1 : 0;
}

bool block_span(const Block& b, const DocStore& d, int32_t number, int32_t len, int32_t& from,
                int32_t& to) {
    if (!block_shown(b, d) || number < b.start.number || number > b.end.number) return false;
    from = number == b.start.number ? b.start.index : 0;
    to = number == b.end.number ? b.end.index : len;
    if (from > len) from = len;
    if (to > len) to = len;
    return from < to;
}

DocPos block_pos(const DocStore& d, const BlockMark& mark) {
    const Line* line = line_at(d, mark.number);
    if (line == nullptr) return DocPos{};
    const int32_t len = line_len(d, line);
    return DocPos{mark.number, mark.index < len ? mark.index : len};
}
