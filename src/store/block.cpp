#include "store/block.h"

#include "store/lines.h"

Block* current_block = nullptr;

namespace {

bool before(const BlockMark& a, const BlockMark& b) {
    return a.number < b.number || (a.number == b.number && a.index < b.index);
}

} // namespace

void block_set_start(int32_t number, int32_t index) {
    Block& b = cur_block();
    b.start = BlockMark{number, index};
    b.hidden = 0;
    b.is_form = 0;
}

void block_set_end(int32_t number, int32_t index) {
    Block& b = cur_block();
    b.end = BlockMark{number, index};
    b.hidden = 0;
    b.is_form = 0;
}

void block_clear() {
    Block& b = cur_block();
    b.start = b.end = BlockMark{};
    b.is_form = 0;
}

int block_valid() {
    Block& b = cur_block();
    DocStore& d = cur_store();
    return b.start.number > 0 && b.end.number > 0 && b.start.number <= d.line_count &&
                   b.end.number <= d.line_count && before(b.start, b.end)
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
