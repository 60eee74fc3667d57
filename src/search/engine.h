// The search engine: walking the document for the next match of a pattern,
// forwards or backwards, going on from the other end when asked to.
#pragma once

#include "analysis/dialect.h"
#include "search/pattern.h"

#include <cstdint>

// A place in the document: a line number (from 1) and a byte index in it.
struct TextPos {
    int32_t line = 1;
    int32_t index = 0;
};

struct SearchHit {
    int32_t line = 0;
    LineMatch match;
    bool wrapped = false; // found only after going on from the other end
};

// The next match from `from`, each line matched on its own: forwards the
// first one starting at or after it, backwards (B) the last one starting
// before it. With `wrap`, a search that reaches the document's end (its
// start, backwards) goes on from the other end back to `from`, and the hit
// says so. A place past the document or a line is taken as its end.
bool find_match(const SearchPattern& p, const SymbolBytes& symbols, TextPos from, bool wrap,
                SearchHit& hit);
