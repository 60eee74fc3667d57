// The commands that ask what to look for and show what the search engine
// found: find, replace, repeat, mark every match, and go to a line.
#pragma once

#include "search/scan.h"

#include <cstdint>

struct Line;

// The last match shown in a line that has no row (hidden under COMPRESS), with
// the cursor position it left; a repeat from that position goes on from the
// match. at.number is 0 when the last match had a row. Set by every match shown.
struct RowlessMatch {
    Match at;
    int32_t cursor_number = 0;
    int32_t cursor_index = 0; // col_index then
};

// The end of the last replacement, with the cursor position it left, and
// the lines' serial then: once the text changes (an undo of the replacement
// puts the cursor back where it was) the end no longer holds.
struct ReplacedEnd {
    RowlessMatch place;
    uint64_t serial = 0;
};

// Puts the cursor on a place found (a match, a bracket's partner): inside the
// window's range of line numbers the window stays, otherwise that line
// becomes the top row (or, when it is hidden under COMPRESS, a visible line
// next to it); a place in a line without a row is kept for Ctrl-L.
void show_match(const Match& found);

int find_command();    // Ctrl-Q F; returns 0
int replace_command(); // Ctrl-Q A; 0 when a replacement was made, else -1
int repeat_last();     // Ctrl-L; 0 when it found (and replaced), else -1
int mark_all();        // Ctrl-Q V; returns 0
int goto_line();       // Ctrl-Q G; returns 0

// Looks for search_text in `line` (the cursor line) from index `start`, then
// in every following line from its start, hidden lines included, without
// wrapping. On a match moves the cursor there and returns 0; otherwise says
// so on the message line, leaves cursor and window alone and returns -1.
int find_next_match(Line* line, int32_t start);
