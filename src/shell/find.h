// The commands that ask what to look for and show what the search engine
// found: find, replace, repeat, mark every match, and go to a line.
#pragma once

#include "search/engine.h"
#include "search/options.h"
#include "search/pattern.h"

#include <cstdint>

struct Line;

// Where a match is: its line's number and the index in its text.
struct Match {
    int32_t number = 0;
    int32_t index = 0;
};

// The last search given: its options and the pattern made from them and
// the search string (ready false before the first, and after an empty one).
struct LastSearch {
    SearchOptions options;
    SearchPattern pattern;
    bool ready = false;
};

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
