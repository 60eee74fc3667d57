// Display columns of a line's bytes, and the cells that show them.
#include "screen/columns.h"

#include "console/glyphs.h"
#include "console/utf8.h"
#include "screen/colours.h"
#include "store/chars.h"

#include <algorithm>
#include <cstdint>

int tab_width = 8;

namespace {

int cells_of(const CharSpan& c, int32_t column) {
    return c.kind == CharKind::tab ? tab_width - column % tab_width : c.width;
}

bool plain_byte(char c) {
    return c >= 0x20 && c < 0x7F;
}

// A printable ASCII byte that no mark follows is one byte, one column.
bool plain_at(LineText line, int32_t i) {
    auto b = static_cast<unsigned char>(line.text[i]);
    return b >= 0x20 && b < 0x7F &&
           (i + 1 >= line.len || static_cast<unsigned char>(line.text[i + 1]) < 0x80);
}

// Walks the characters from the start of the line while each ends at or
// before byte max_index and column max_column; returns the first that does
// not (or the end of the line).
Place walk(LineText line, int32_t max_index, int32_t max_column) {
    int32_t i = 0, column = 0;
    while (i < line.len) {
        // A run of plain ASCII goes at a byte a column, without decoding;
        // its last byte is left to the decoding when a mark may follow it.
        int32_t run = std::min({max_index - i, max_column - column, line.len - 1 - i});
        int32_t j = i;
        while (j < i + run && plain_byte(line.text[j]))
            j++;
        if (j > i && static_cast<unsigned char>(line.text[j]) >= 0x80) j--;
        column += j - i;
        i = j;
        CharSpan c = char_at(line.text, line.len, i);
        int cells = cells_of(c, column);
        if (i + c.bytes > max_index || column + cells > max_column) break;
        i += c.bytes;
        column += cells;
    }
    return {ByteIndex{i}, Column{column}};
}

constexpr int32_t unbounded = INT32_MAX;

unsigned char colour_at(LineText line, int32_t i) {
    return line.codes ? code_colour(line.codes[i]) : colour_text;
}

} // namespace

Place locate(LineText line, ByteIndex i) {
    Place p = walk(line, i.n, unbounded);
    if (p.index.n == line.len && i.n > line.len) return {i, Column{p.column.n + (i.n - line.len)}};
    return p;
}

Place place_at(LineText line, Column c) {
    Place p = walk(line, unbounded, c.n);
    if (p.index.n == line.len && c.n > p.column.n)
        return {ByteIndex{line.len + (c.n - p.column.n)}, c};
    return p;
}

int cells_at(LineText line, ByteIndex i, Column at) {
    if (i.n >= line.len) return 1;
    return cells_of(char_at(line.text, line.len, i.n), at.n);
}

Column line_width(LineText line) {
    return walk(line, unbounded, unbounded).column;
}

Cut render_columns(LineText line, Column left, int width, console::Cell* dest) {
    const int32_t right = left.n + width;
    const console::Cell blank{U' ', colour_text};
    // Pass what lies left of the window; a character cut there leaves blanks.
    Place p = walk(line, unbounded, left.n);
    Cut cut{left.n > 0 && line.len > 0, false};
    int32_t i = p.index.n, column = p.column.n;
    while (i < line.len) {
        if (column >= right) {
            cut.right = true;
            break;
        }
        if (column >= left.n && plain_at(line, i)) {
            dest[column - left.n] =
                console::Cell{static_cast<unsigned char>(line.text[i]), colour_at(line, i)};
            i++;
            column++;
            continue;
        }
        CharSpan c = char_at(line.text, line.len, i);
        int cells = cells_of(c, column);
        unsigned char colour = colour_at(line, i);
        int32_t x = column - left.n;
        if (column < left.n || column + cells > right) {
            // Cut by an edge: the part inside shows as blanks.
            for (int32_t k = std::max(column, left.n); k < std::min(column + cells, right); k++)
                dest[k - left.n] = console::Cell{U' ', colour};
            if (column + cells > right) cut.right = true;
        } else if (c.kind == CharKind::tab) {
            for (int k = 0; k < cells; k++)
                dest[x + k] = console::Cell{U' ', colour};
        } else if (c.kind == CharKind::byte) {
            dest[x] = console::Cell{
                console::cell_glyph(static_cast<unsigned char>(line.text[i]), true), colour};
        } else {
            console::Cell cell{c.code, colour};
            // Marks after the first two are not drawn; the bytes stay.
            char32_t base;
            int32_t j = i + console::utf8_decode(line.text + i, line.len - i, base);
            for (int m = 0; m < 2 && j < i + c.bytes; m++) {
                char32_t mark;
                int n = console::utf8_decode(line.text + j, line.len - j, mark);
                cell.marks[m] = mark;
                j += n;
            }
            dest[x] = cell;
            if (cells == 2) dest[x + 1] = console::Cell{console::wide_right, colour};
        }
        i += c.bytes;
        column += cells;
    }
    if (column < right) std::fill(dest + std::max(column - left.n, 0), dest + width, blank);
    return cut;
}

Column scroll_for(Column left, Column cursor, int cells, int width) {
    const int32_t step = std::max(width / 3, 1);
    const int32_t c = cursor.n, last = c + std::max(cells, 1) - 1;
    if (c == 0) return Column{0};
    // The cursor keeps clear of the markers: the first column once the
    // window has moved, the last column always.
    const int32_t low = left.n + (left.n > 0 ? 1 : 0), high = left.n + width - 2;
    int32_t shifted = left.n;
    if (last > high)
        shifted = (last - (width - 2) + step - 1) / step * step;
    else if (c < low)
        shifted = (c - 1) / step * step;
    // A window too narrow for thirds: the cursor stands right of the marker.
    if (width < 4 || c < shifted + (shifted > 0 ? 1 : 0) || last > shifted + width - 2)
        shifted = std::max(c - 1, 0);
    return Column{shifted};
}
