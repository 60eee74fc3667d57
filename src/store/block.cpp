#include "store/block.h"

#include "store/lines.h"

Block* current_block = nullptr;
BlockMark block_start;
BlockMark block_end;
int block_hidden = 0;
int block_is_form = 0;

namespace {

bool before(const BlockMark& a, const BlockMark& b) {
    return a.number < b.number || (a.number == b.number && a.index < b.index);
}

} // namespace

void block_set_start(int32_t number, int32_t index) {
    block_start = BlockMark{number, index};
    block_hidden = 0;
    block_is_form = 0;
}

void block_set_end(int32_t number, int32_t index) {
    block_end = BlockMark{number, index};
    block_hidden = 0;
    block_is_form = 0;
}

void block_clear() {
    block_start = block_end = BlockMark{};
    block_is_form = 0;
}

int block_valid() {
    return block_start.number > 0 && block_end.number > 0 && block_start.number <= line_count &&
                   block_end.number <= line_count && before(block_start, block_end)
               ? 1
               : 0;
}

int block_shown() {
    return block_valid() && !block_hidden ? 1 : 0;
}

bool block_span(int32_t number, int32_t len, int32_t& from, int32_t& to) {
    if (!block_shown() || number < block_start.number || number > block_end.number) return false;
    from = number == block_start.number ? block_start.index : 0;
    to = number == block_end.number ? block_end.index : len;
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

void block_reset() {
    block_clear();
    block_hidden = 0;
}
