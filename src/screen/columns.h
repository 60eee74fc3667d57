// Display columns: where the bytes of a line stand on the screen. A text
// character takes the cells the C library gives it (1, or 2 when wide), a
// tab reaches the next tab stop, in the dialects a form feed is ^L in two
// cells, every other byte is one cell with its safe glyph. Byte indexes and
// columns are distinct types so one is never passed for the other.
#pragma once

#include "console/console.h"

#include <compare>
#include <cstdint>

struct ByteIndex {
    int32_t n = 0;
    auto operator<=>(const ByteIndex&) const = default;
};
struct Column {
    int32_t n = 0; // from 0, the first cell of the line
    auto operator<=>(const Column&) const = default;
};

constexpr int min_tab_width = 1;
constexpr int max_tab_width = 16;

// Where the bytes of a line are: the text and its length, with the codes
// that colour them (null when only positions are wanted).
struct LineText {
    const char* text;
    int32_t len;
    const unsigned char* codes = nullptr;
};

// A character boundary and the column it stands in.
struct Place {
    ByteIndex index;
    Column column;
};

// The start of the character at or before byte i, and its column. Past the
// end of the line every byte is one column of blank.
Place locate(LineText line, ByteIndex i);
// The start of the character that covers column c (at or before it), and
// that character's column. Past the end of the line: the index and column
// of that blank.
Place place_at(LineText line, Column c);
// The cells the character at byte i takes when it stands at column at (1
// past the end of the line).
int cells_at(LineText line, ByteIndex i, Column at);
// The number of columns the whole line takes.
Column line_width(LineText line);

// Which edges of the window cut a drawn line.
struct Cut {
    bool left = false;  // some of its text lies left of the window
    bool right = false; // some of its text lies right of the window
};
// Fills `width` cells with the line as seen from column `left`: a text
// character as itself (a wide one in two cells, the second console::wide_right),
// its marks with it, a tab as blanks, any other byte as its glyph; cells past
// the end are blanks in the text colour. Part of a character cut by an edge
// is blank.
Cut render_columns(LineText line, Column left, int width, console::Cell* dest);

// The first window column after sideways scrolling for a cursor at column
// `cursor` taking `cells` cells, in a window `width` columns wide that starts
// at `left`: unchanged while the cursor shows (clear of the markers in the
// first and the last column), else moved by thirds of the width, and 0 when
// the cursor is in column 0.
Column scroll_for(Column left, Column cursor, int cells, int width);
