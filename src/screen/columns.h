// Display columns: where the bytes of a line stand on the screen. A text
// character takes the cells the C library gives it (1, or 2 when wide), a
// tab reaches the next tab stop, in the dialects a form feed is ^L in two
// cells, every other byte is one cell with its safe glyph. Byte indexes and
// columns are distinct types so one is never passed for the other.
#pragma once

#include "console/console.h"

#include <compare>
#include <cstdint>
#include <vector>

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
// that colour them (null when only positions are wanted), and the line's
// number in the current view's document when they are its text (0: they
// are some other bytes). A long numbered line keeps its columns at marks
// (ColumnMarks), so a walk along it starts near where it goes.
struct LineText {
    const char* text;
    int32_t len;
    const unsigned char* codes = nullptr;
    int32_t number = 0;
};

// A character boundary and the column it stands in.
struct Place {
    ByteIndex index;
    Column column;
};

// A line this long keeps the columns of its characters every so many bytes.
constexpr int32_t column_spacing = 1 << 16;

// The columns kept inside one long line of a view's document: places about
// column_spacing bytes apart from the line's start on, each at an ASCII
// byte (which no mark joins to the character before it), so that a walk
// may begin at any of them as if it had come from the start. They hold
// while the line's text, the tab width, the syntax's pictures and the
// terminal's UTF-8 stay as they were; an edit in the line keeps those
// before it.
struct ColumnMarks {
    const void* store = nullptr; // the document's store
    int32_t number = 0;          // 0: none kept
    uint64_t serial = 0;         // the store's line_serial they hold for
    int tab_width = 0;
    bool pictured = false;
    bool utf8 = false;
    std::vector<Place> places; // from the line's start, in order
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

// An edit within line `number` at byte `at` took the store's line_serial
// from `before` to `after`: the view's marks before the edit stay good.
void follow_column_marks(int32_t number, int32_t at, uint64_t before, uint64_t after);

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
