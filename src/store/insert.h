// Putting text that may hold line breaks into the document.
#pragma once

#include <cstdint>
#include <string_view>

struct Line;

// Where inserted text ends: its last line and the byte index just after it.
struct TextEnd {
    Line* line = nullptr;
    int32_t lines_added = 0;
    int32_t index = 0;
};

// Puts the bytes into `line` at byte index `at` (past the end of the line the
// gap becomes blanks). Each line break (LF, CR LF or a lone CR) ends a line,
// and what stood after `at` follows the last piece; every other byte goes in
// as it is, with the plain code. line_count and line_tail follow. 0 with
// `end` filled, or -1 when memory ran out: then nothing has changed and no
// notice is shown. The edit buffer must not hold the line.
int insert_text(Line* line, int32_t at, std::string_view text, TextEnd& end);
