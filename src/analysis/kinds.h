// The kinds of the open brackets at a line start, as nodes of one shared
// table: a node is an opener's byte on top of its parent node, kind_root is
// nothing open. Equal stacks are the same node, so line states compare by
// value. Node 0 is no stack at all: the state of a line never analysed (a
// fresh record), which equals no state the lexer makes.
#pragma once

#include <cstdint>

constexpr uint32_t kind_root = 1;

// The node for `opener` on top of `parent` (made when it is new).
uint32_t kind_push(uint32_t parent, unsigned char opener);
uint32_t kind_parent(uint32_t node);
unsigned char kind_top(uint32_t node); // the opener byte; 0 for the root
// Forgets every node; only when no line state refers to one any more.
void kinds_reset();
// Counts kinds_reset: a node number means nothing from one count to the next.
uint32_t kinds_generation();
