// The search engine: walking the document for matches of a pattern, marking
// the lines that hold one, and replacing a match.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct Line;

// Where a match is: its line's number and the index in its text.
struct Match {
    int32_t number = 0;
    int32_t index = 0;
};

// Lowers the pattern (lower_pattern), then looks for it in `line` (numbered
// `number`) from index `start` and in every following line from index 0. A
// start past the end of the line reads nothing of it. The line still held
// by the edit buffer after a failed commit is passed over: its record is not
// current. True, with `found` filled in, when there is a match.
bool next_match(Line* line, int32_t number, int32_t start, std::string& pattern, Match& found);
// Puts `replacement` in place of the `length` bytes at a match, its bytes
// in the plain code until the next analysis: the document operation's result
// (DOC_DONE, or DOC_REFUSED or DOC_NO_MEMORY with the text unchanged).
int replace_match(const Match& at, std::size_t length, const std::string& replacement);
// Lowers the pattern, takes the analysis to the end of the document (so no
// codes it writes later come over the marks), then marks every line that
// holds an occurrence, so its occurrences show in ATTR_FOUND until the line
// is lexed afresh.
void mark_matches(std::string& pattern);
// Writes ATTR_FOUND over the occurrences of the marked patterns in the codes
// of a marked line, overlapping occurrences included.
void paint_marks(const Line* line, unsigned char* codes);
