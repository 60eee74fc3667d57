// Walking the document for matches of search_text.
#pragma once

#include <cstdint>

struct Line;

// Where a match is: its line, that line's number and the index in its text.
struct Match {
    Line* line = nullptr;
    int32_t number = 0;
    int32_t index = 0;
};

// Lowers search_text, then looks for it in `line` (numbered `number`) from
// index `start` and in every following line from index 0. A start past the
// end of the line reads nothing of it. The line still held by the edit
// buffer after a failed commit is passed over: its record is not current.
// True, with `found` filled in, when there is a match.
bool next_match(Line* line, int32_t number, int32_t start, Match& found);
// Writes ATTR_FOUND over every occurrence of search_text (lowered first) in
// every line from `first` on, overlapping occurrences included.
void mark_matches(Line* first);
