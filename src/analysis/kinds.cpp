/*
 * Gives each distinct stack of open brackets one number, by looking up the pair of parent and
 * opener in a hash table and adding a node only when the pair is new. The kind_ functions pass
 * through to the table held in the DocAnalysis.
 */
#include "analysis/kinds.h"

#include "analysis/doc_analysis.h"

namespace {

// The opener fills the low 8 bits, so different pairs never share a key: parent 1 with '(' (40)
// gives 296.
uint64_t key_of(uint32_t parent, unsigned char opener) {
    return (static_cast<uint64_t>(parent) << 8) | opener;
}

std::size_t slot_of(uint64_t key, std::size_t mask) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & mask;
}

void grow(KindTable& t) {
    std::vector<uint32_t> bigger(t.slots.size() * 2, 0);
    const std::size_t mask = bigger.size() - 1;
    // Nodes 0 and 1 are never hashed; the rest have distinct keys, so any free slot will do.
    for (uint32_t id = kind_root + 1; id < t.nodes.size(); id++) {
        std::size_t s = slot_of(key_of(t.nodes[id].parent, t.nodes[id].opener), mask);
        while (bigger[s] != 0)
            s = (s + 1) & mask;
        bigger[s] = id;
    }
    t.slots.swap(bigger);
}

} // namespace

uint32_t KindTable::push(uint32_t parent, unsigned char opener) {
    const std::size_t mask = slots.size() - 1;
    const uint64_t key = key_of(parent, opener);
    std::size_t s = slot_of(key, mask);
    for (; slots[s] != 0; s = (s + 1) & mask) {
        const Node& n = nodes[slots[s]];
        if (n.parent == parent && n.opener == opener) return slots[s];
    }
    const uint32_t id = static_cast<uint32_t>(nodes.size());
    nodes.push_back(Node{parent, opener});
    slots[s] = id;
    // Keeps at least half the slots free, so probing always ends: 1024 slots double at 513 nodes.
    if (nodes.size() * 2 > slots.size()) grow(*this);
    return id;
}

void KindTable::clear() {
    nodes.assign(2, Node{0, 0});
    slots.assign(1024, 0);
    generation++;
}

uint32_t kind_push(DocAnalysis& da, uint32_t parent, unsigned char opener) {
    return da.kinds.push(parent, opener);
}

uint32_t kind_parent(const DocAnalysis& da, uint32_t node) {
    return da.kinds.parent(node);
}

unsigned char kind_top(const DocAnalysis& da, uint32_t node) {
    return da.kinds.top(node);
}

uint32_t kinds_generation(const DocAnalysis& da) {
    return da.kinds.generation;
}
