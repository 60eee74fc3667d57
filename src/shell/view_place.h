// Where a view stood in a document it no longer shows.
#pragma once

#include "analysis/doc_analysis.h"
#include "screen/view.h"

#include <cstdint>

// Where a view stood in a document when it stopped showing it; taken again
// when the document is shown next.
struct ViewPlace {
    int32_t top = 1;  // the line in the first window row
    int32_t line = 1; // the cursor's line
    Cursor cursor;    // its column, byte index and goal (its row follows from the lines)
    Column left_col;
    Filters filters;
    // False until the document is first shown: it is then laid out and
    // analysed from line 1 as a loaded document is, and put at the place
    // asked for on the command line (0: none).
    bool shown = false;
    int32_t open_line = 0;
    int32_t open_column = 0;
    // A file of the command line is offered its recovery file when it is
    // first shown, so the question stands over the document it is about.
    bool offer_recovery = false;
};

// The place kept for one document.
struct KeptPlace {
    const Document* doc = nullptr;
    ViewPlace place;
};
