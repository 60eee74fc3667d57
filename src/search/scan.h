// Walking the document for matches of search_text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Line;

// Where a match is: its line's number and the index in its text.
struct Match {
    int32_t number = 0;
    int32_t index = 0;
};

// Lowers search_text, then looks for it in `line` (numbered `number`) from
// index `start` and in every following line from index 0. A start past the
// end of the line reads nothing of it. The line still held by the edit
// buffer after a failed commit is passed over: its record is not current.
// True, with `found` filled in, when there is a match.
bool next_match(Line* line, int32_t number, int32_t start, Match& found);
// The patterns of Ctrl-Q V (lowered), oldest first, since the last time no
// line was marked. A marked line shows the matches of those from the one
// its flag names (marked - 1) on.
extern std::vector<std::string> marked_patterns;
// Marks every line from `first` on that holds an occurrence of search_text
// (lowered first), so its occurrences show in ATTR_FOUND until the line is
// lexed afresh.
void mark_matches(Line* first);
// Writes ATTR_FOUND over the occurrences of the marked patterns in the codes
// of a marked line, overlapping occurrences included.
void paint_marks(const Line* line, unsigned char* codes);
// Forgets the marked patterns (the lines go with the document).
void marks_reset();
