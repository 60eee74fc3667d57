// A document: its text and history (the store's part), its analysis, and
// the marks of the search. The editor holds every open one.
#pragma once

#include "analysis/doc_analysis.h"
#include "store/doc_store.h"

#include <string>
#include <vector>

// The search's part of a document: the patterns marked in it.
struct SearchMarks {
    // The patterns of Ctrl-Q V (lowered), oldest first, since the last time
    // no line was marked. A marked line shows the matches of those from the
    // one its flag names (marked - 1) on.
    std::vector<std::string> patterns;
};

struct Document {
    DocStore store;
    DocAnalysis analysis;
    SearchMarks marks;

    Document() = default;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
};

// The marks the commands work on now: set by the shell with the document
// (a bridge while the search's functions are not yet handed their document).
extern SearchMarks* current_marks;
inline SearchMarks& cur_marks() {
    return *current_marks;
}
