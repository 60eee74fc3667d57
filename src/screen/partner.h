// The highlight of the bracket under the cursor and its partner.
#pragma once

#include "console/console.h"
#include "screen/columns.h"

#include <cstdint>

struct Line;

// A highlighted bracket: its line's number (0: none) and byte index.
struct PairMark {
    int32_t number = 0;
    int32_t index = 0;
};
constexpr unsigned char colour_pair = 0x70; // black on light grey

// Highlights a new pair (or none, with numbers 0): the rows that show the
// old and the new marks are drawn again.
void show_pair(PairMark a, PairMark b);
// Gives the cells of a highlighted bracket of a line, drawn into `width`
// cells from column `left` on, their highlight.
void highlight_pair(const Line* line, Column left, int width, console::Cell* cells);
