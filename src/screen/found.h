// The match a search found, shown in its own colour until the next key.
#pragma once

#include "console/console.h"
#include "screen/columns.h"

#include <cstdint>

struct Line;

// The bytes [start, end) of line `number` (0: none shown).
struct FoundSpan {
    int32_t number = 0;
    int32_t start = 0;
    int32_t end = 0;
};

// The cells of the span's bytes in the line (a window `width` cells wide
// from display column `left`) take colour_match, over the block's colour.
void mark_found_cells(const FoundSpan& found, const Line* line, int32_t number, Column left,
                      int width, console::Cell* cells);
// Shows the span in the current view, drawing its line's row again.
void show_found(const FoundSpan& found);
// Ends the current view's span, drawing its row again; nothing when none.
void clear_found();
