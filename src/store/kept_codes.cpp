// The lines' own codes in one table keyed by the line's key (line_key): open
// addressing with linear probing, at most half full, through the allocation
// seam.
#include "store/kept_codes.h"

#include "store/alloc.h"
#include "store/lines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

struct Slot {
    uint64_t key;
    unsigned char* codes; // null: the slot is free
    std::size_t room;     // the codes the block has room for, its last 0 not counted
};

Slot* slots = nullptr;    // capacity entries, a power of two, or null
std::size_t capacity = 0; // slots allocated
std::size_t used = 0;     // slots holding a line

std::size_t home(uint64_t key, std::size_t cap) {
    const uint64_t h = (key + 1) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h >> 20) & (cap - 1);
}

std::size_t find(uint64_t key) {
    std::size_t i = home(key, capacity);
    while (slots[i].codes != nullptr && slots[i].key != key)
        i = (i + 1) & (capacity - 1);
    return i;
}

bool grow_to(std::size_t cap) {
    auto* fresh = static_cast<Slot*>(mem_alloc(cap * sizeof(Slot)));
    if (fresh == nullptr) return false;
    std::memset(static_cast<void*>(fresh), 0, cap * sizeof(Slot));
    for (std::size_t i = 0; i < capacity; i++) {
        if (slots[i].codes == nullptr) continue;
        std::size_t j = home(slots[i].key, cap);
        while (fresh[j].codes != nullptr)
            j = (j + 1) & (cap - 1);
        fresh[j] = slots[i];
    }
    mem_free(slots);
    slots = fresh;
    capacity = cap;
    return true;
}

// Empties slot i and moves up the entries of its run that would no longer
// be found past the gap.
void remove_at(std::size_t i) {
    slots[i] = Slot{0, nullptr, 0};
    used--;
    for (std::size_t j = (i + 1) & (capacity - 1); slots[j].codes != nullptr;
         j = (j + 1) & (capacity - 1)) {
        const std::size_t h = home(slots[j].key, capacity);
        // The entry stays when its home lies cyclically in (i, j].
        const bool stays = i <= j ? (i < h && h <= j) : (i < h || h <= j);
        if (stays) continue;
        slots[i] = slots[j];
        slots[j] = Slot{0, nullptr, 0};
        i = j;
    }
}

} // namespace

unsigned char* kept_codes(const Line* line) {
    if (!line->own_codes || capacity == 0) return nullptr;
    return slots[find(line_key(line))].codes;
}

std::size_t kept_room(const Line* line) {
    if (!line->own_codes || capacity == 0) return 0;
    return slots[find(line_key(line))].room;
}

bool kept_reserve(std::size_t more) {
    std::size_t cap = capacity == 0 ? 64 : capacity;
    while ((used + more) * 2 > cap)
        cap *= 2;
    return cap == capacity || grow_to(cap);
}

bool kept_give(Line* line, unsigned char* block, std::size_t room) {
    room = std::max(room, static_cast<std::size_t>(line_len(line)));
    if (line->own_codes && capacity > 0) {
        Slot& s = slots[find(line_key(line))];
        if (s.codes != nullptr) {
            mem_free(s.codes);
            s.codes = block;
            s.room = room;
            return true;
        }
    }
    if (!kept_reserve(1)) {
        mem_free(block);
        return false;
    }
    slots[find(line_key(line))] = Slot{line_key(line), block, room};
    used++;
    line->own_codes = 1;
    return true;
}

void kept_drop(Line* line) {
    if (!line->own_codes) return;
    line->own_codes = 0;
    if (capacity == 0) return;
    const std::size_t i = find(line_key(line));
    if (slots[i].codes == nullptr) return;
    mem_free(slots[i].codes);
    remove_at(i);
}

void kept_move(uint64_t old_key, const Line* line) {
    if (capacity == 0) return;
    const std::size_t i = find(old_key);
    if (slots[i].codes == nullptr) return;
    const Slot moved = slots[i];
    remove_at(i);
    // The table has room: the entry just left it.
    slots[find(line_key(line))] = Slot{line_key(line), moved.codes, moved.room};
    used++;
}

void kept_plain(Line* line) {
    kept_drop(line);
    line->own_codes = 1;
}

void kept_drop_all() {
    // Lines that show plain codes of their own hold no block: every line is
    // looked at.
    for (Line* l = line_at(1); l != nullptr; l = next_line(l))
        l->own_codes = 0;
    for (std::size_t i = 0; i < capacity; i++)
        mem_free(slots[i].codes);
    mem_free(slots);
    slots = nullptr;
    capacity = used = 0;
}

std::size_t kept_count() {
    return used;
}

void kept_reset() {
    // The lines may be gone already: only the table is released.
    for (std::size_t i = 0; i < capacity; i++)
        mem_free(slots[i].codes);
    mem_free(slots);
    slots = nullptr;
    capacity = used = 0;
}
