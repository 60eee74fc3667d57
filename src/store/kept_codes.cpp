// The lines' own codes in one table keyed by the line's key (line_key): open
// addressing with linear probing, at most half full, through the allocation
// seam.
#include "store/kept_codes.h"

#include "store/alloc.h"
#include "store/lines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

struct KeptSlot {
    uint64_t key;
    unsigned char* codes; // null: the slot is free
    std::size_t room;     // the codes the block has room for, its last 0 not counted
};

namespace {

using Slot = KeptSlot;

std::size_t home(uint64_t key, std::size_t cap) {
    const uint64_t h = (key + 1) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h >> 20) & (cap - 1);
}

std::size_t find(const KeptTable& k, uint64_t key) {
    std::size_t i = home(key, k.capacity);
    while (k.slots[i].codes != nullptr && k.slots[i].key != key)
        i = (i + 1) & (k.capacity - 1);
    return i;
}

bool grow_to(KeptTable& k, std::size_t cap) {
    auto* fresh = static_cast<Slot*>(mem_alloc(cap * sizeof(Slot)));
    if (fresh == nullptr) return false;
    std::memset(static_cast<void*>(fresh), 0, cap * sizeof(Slot));
    for (std::size_t i = 0; i < k.capacity; i++) {
        if (k.slots[i].codes == nullptr) continue;
        std::size_t j = home(k.slots[i].key, cap);
        while (fresh[j].codes != nullptr)
            j = (j + 1) & (cap - 1);
        fresh[j] = k.slots[i];
    }
    mem_free(k.slots);
    k.slots = fresh;
    k.capacity = cap;
    return true;
}

// Empties slot i and moves up the entries of its run that would no longer
// be found past the gap.
void remove_at(KeptTable& k, std::size_t i) {
    Slot* const slots = k.slots;
    const std::size_t capacity = k.capacity;
    slots[i] = Slot{0, nullptr, 0};
    k.used--;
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

void kept_release(KeptTable& k) {
    for (std::size_t i = 0; i < k.capacity; i++)
        mem_free(k.slots[i].codes);
    mem_free(k.slots);
    k.slots = nullptr;
    k.capacity = k.used = 0;
}

KeptTable::~KeptTable() {
    kept_release(*this);
}

unsigned char* kept_codes(const DocStore& d, const Line* line) {
    const KeptTable& k = d.kept;
    if (!line->own_codes || k.capacity == 0) return nullptr;
    return k.slots[find(k, line_key(line))].codes;
}

std::size_t kept_room(const DocStore& d, const Line* line) {
    const KeptTable& k = d.kept;
    if (!line->own_codes || k.capacity == 0) return 0;
    return k.slots[find(k, line_key(line))].room;
}

bool kept_reserve(DocStore& d, std::size_t more) {
    KeptTable& k = d.kept;
    std::size_t cap = k.capacity == 0 ? 64 : k.capacity;
    while ((k.used + more) * 2 > cap)
        cap *= 2;
    return cap == k.capacity || grow_to(k, cap);
}

bool kept_give(DocStore& d, Line* line, unsigned char* block, std::size_t room) {
    KeptTable& k = d.kept;
    room = std::max(room, static_cast<std::size_t>(line_len(d, line)));
    if (line->own_codes && k.capacity > 0) {
        Slot& s = k.slots[find(k, line_key(line))];
        if (s.codes != nullptr) {
            mem_free(s.codes);
            s.codes = block;
            s.room = room;
            return true;
        }
    }
    if (!kept_reserve(d, 1)) {
        mem_free(block);
        return false;
    }
    k.slots[find(k, line_key(line))] = Slot{line_key(line), block, room};
    k.used++;
    line->own_codes = 1;
    return true;
}

void kept_drop(DocStore& d, Line* line) {
    if (!line->own_codes) return;
    line->own_codes = 0;
    KeptTable& k = d.kept;
    if (k.capacity == 0) return;
    const std::size_t i = find(k, line_key(line));
    if (k.slots[i].codes == nullptr) return;
    mem_free(k.slots[i].codes);
    remove_at(k, i);
}

void kept_move(DocStore& d, uint64_t old_key, const Line* line) {
    KeptTable& k = d.kept;
    if (k.capacity == 0) return;
    const std::size_t i = find(k, old_key);
    if (k.slots[i].codes == nullptr) return;
    const Slot moved = k.slots[i];
    remove_at(k, i);
    // The table has room: the entry just left it.
    k.slots[find(k, line_key(line))] = Slot{line_key(line), moved.codes, moved.room};
    k.used++;
}

void kept_plain(DocStore& d, Line* line) {
    kept_drop(d, line);
    line->own_codes = 1;
}

void kept_drop_all(DocStore& d) {
    // Lines that show plain codes of their own hold no block: every line is
    // looked at.
    for (Line* l = line_at(d, 1); l != nullptr; l = next_line(d, l))
        l->own_codes = 0;
    kept_release(d.kept);
}

std::size_t kept_count(const DocStore& d) {
    return d.kept.used;
}
