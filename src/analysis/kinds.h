// The kinds of the open brackets at a line start, as nodes of one table per
// document: a node is an opener's byte on top of its parent node, kind_root
// is nothing open. Equal stacks are the same node, so line states compare by
// value. Node 0 is no stack at all: the state of a line never analysed (a
// fresh record), which equals no state the lexer makes.
#pragma once

#include "analysis/analysis_bridge.h"

#include <cstdint>
#include <vector>

constexpr uint32_t kind_root = 1;

struct KindTable {
    struct Node {
        uint32_t parent;
        unsigned char opener;
    };
    std::vector<Node> nodes = std::vector<Node>(2, Node{0, 0}); // 0: no stack; 1: nothing open
    // Open addressing from (parent, opener) to node; 0 marks a free slot.
    std::vector<uint32_t> slots = std::vector<uint32_t>(1024, 0);
    uint32_t generation = 0; // the number of clears so far

    // The node for `opener` on top of `parent` (made when it is new).
    uint32_t push(uint32_t parent, unsigned char opener);
    uint32_t parent(uint32_t node) const { return nodes[node].parent; }
    unsigned char top(uint32_t node) const { return nodes[node].opener; } // 0 for the root
    // Forgets every node; only when no line state refers to one any more. A
    // node number means nothing from one generation to the next.
    void clear();
};

// The same on the table of the analysis handed in.
uint32_t kind_push(DocAnalysis& da, uint32_t parent, unsigned char opener);
uint32_t kind_parent(const DocAnalysis& da, uint32_t node);
unsigned char kind_top(const DocAnalysis& da, uint32_t node);
uint32_t kinds_generation(const DocAnalysis& da);

// For callers not yet handed the document: the same on the current one.
inline uint32_t kind_push(uint32_t parent, unsigned char opener) {
    return kind_push(cur_analysis(), parent, opener);
}
inline uint32_t kind_parent(uint32_t node) {
    return kind_parent(cur_analysis(), node);
}
inline unsigned char kind_top(uint32_t node) {
    return kind_top(cur_analysis(), node);
}
inline uint32_t kinds_generation() {
    return kinds_generation(cur_analysis());
}
