#include "store/block.h"

#include "store/lines.h"

Block* current_block = nullptr;

namespace {

bool before(const BlockMark& a, const BlockMark& b) {
    return a.number < b.number || (a.number == b.number && a.index < b.index);
}

// A mark set in another document than the block's ends the block there.
Block& block_to_here() {
    Block& b = cur_block();
    if (!block_here()) {
        b = Block{};
        b.store = &cur_store();
    }
    return b;
}

} // namespace

void block_set_start(int32_t number, int32_t index) {
    Block& b = block_to_here();
    b.start = BlockMark{number, index};
    b.hidden = 0;
    b.is_form = 0;
}

void block_set_end(int32_t number, int32_t index) {
    Block& b = block_to_here();
    b.end = BlockMark{number, index};
    b.hidden = 0;
    b.is_form = 0;
}

void block_clear() {
    Block& b = cur_block();
    b.start = b.end = BlockMark{};
    b.is_form = 0;
    b.store = nullptr;
}

bool block_here() {
    return cur_block().store == &cur_store();
}

void block_put(const BlockMark& start, const BlockMark& end) {
    Block& b = cur_block();
    b.start = start;
    b.end = end;
    b.store = start.number != 0 || end.number != 0 ? &cur_store() : nullptr;
}

int block_valid() {
    Block& b = cur_block();
    DocStore& d = cur_store();
    return b.store == &d && b.start.number > 0 && b.end.number > 0 &&
                   b.start.number <= d.line_count && b.end.number <= d.line_count &&
                   before(b.start, b.end)
               ? 1
               : 0;
}

int block_shown() {
    return block_valid() && !cur_block().hidden ? 1 : 0;
}

bool block_span(int32_t number, int32_t len, int32_t& from, int32_t& to) {
    Block& b = cur_block();
    if (!block_shown() || number < b.start.number || number > b.end.number) return false;
    from = number == b.start.number ? b.start.index : 0;
    to = number == b.end.number ? b.end.index : len;
    if (from > len) from = len;
    if (to > len) to = len;
    return from < to;
}

DocPos block_pos(const BlockMark& mark) {
    const Line* line = line_at(mark.number);
    if (line == nullptr) return DocPos{};
    const int32_t len = line_len(line);
    return DocPos{mark.number, mark.index < len ? mark.index : len};
}
