// Marking every occurrence of a text: the lines that hold one, and the
// codes that show them.
#pragma once

#include <cstdint>
#include <string>

struct Line;

// Lowers the pattern, takes the analysis to the end of the document (so no
// codes it writes later come over the marks), then marks every line that
// holds an occurrence, so its occurrences show in ATTR_FOUND until the line
// is lexed afresh.
void mark_matches(std::string& pattern);
// Writes ATTR_FOUND over the occurrences of the marked patterns in the codes
// of a marked line, overlapping occurrences included.
void paint_marks(const Line* line, unsigned char* codes);
