// Display columns of a line's bytes, and the cells that show them.
#include "screen/columns.h"
#include "console/console.h"

#include "analysis/doc_analysis.h"
#include "analysis/lexer.h"
#include "analysis/syntax.h"
#include "console/glyphs.h"
#include "console/utf8.h"
#include "screen/colours.h"
#include "screen/view.h"
#include "store/chars.h"
#include "store/doc_store.h"

#include <algorithm>
#include <cstdint>

namespace {

// The columns a tab at `column` (0 or more) takes to reach the next stop; a
// tab width that is a power of two, as 8 is, needs no division.
int tab_cells(int32_t column) {
    const int w = cur_screen().tab_width;
    return w - ((w & (w - 1)) == 0 ? column & (w - 1) : column % w);
}

// In the dialects a form feed (a page break) shows as ^L, two cells.
bool pictured(unsigned char b) {
    return b == '\f' && cur_analysis().syntax != syntax_classic;
}

int cells_of(const CharSpan& c, int32_t column) {
    if (c.kind == CharKind::byte && pictured(static_cast<unsigned char>(c.code))) return 2;
    return c.kind == CharKind::tab ? tab_cells(column) : c.width;
}

// A printable ASCII byte that no mark follows is one byte, one column.
bool plain_at(LineText line, int32_t i) {
    auto b = static_cast<unsigned char>(line.text[i]);
    return b >= 0x20 && b < 0x7F &&
           (i + 1 >= line.len || static_cast<unsigned char>(line.text[i + 1]) < 0x80);
}

bool printable_ascii(unsigned char b) {
    return b >= 0x20 && b < 0x7F;
}

// What bounds a walk along a line: the bytes or the columns.
enum class Bound { bytes, columns };

// Walks the characters from the start of the line while each ends at or
// before `limit` (a byte index or a column); returns the first that does not
// (or the end of the line).
//
// This is char_at's grouping taken a code point at a time, so that nothing
// is decoded twice: a run of printable ASCII goes at a byte a column, and a
// combining mark adds its bytes to the text character before it (whose
// start is the place returned should the mark pass the limit).
template <Bound bound>
Place walk_from(LineText line, int32_t limit, Place from, ColumnMarks* keep) {
    const auto* text = reinterpret_cast<const unsigned char*>(line.text);
    int32_t i = from.index.n, column = from.column.n;
    // The last character: its place, and whether it was text a mark can join.
    Place last{};
    bool joinable = false;
    // Past the marks kept, the walk keeps new ones as it goes.
    int32_t next_keep = keep != nullptr ? i + column_spacing : INT32_MAX;
    while (i < line.len) {
        const unsigned char b = text[i];
        if (i >= next_keep && b < 0x80) {
            keep->places.push_back(Place{ByteIndex{i}, Column{column}});
            next_keep = i + column_spacing;
        }
        const int32_t room = limit - (bound == Bound::bytes ? i : column);
        if (printable_ascii(b)) {
            if (room <= 0) break;
            // A run stops where the next mark is due.
            const int32_t end = std::min(room < line.len - i ? i + room : line.len, next_keep);
            int32_t j = i + 1;
            while (j < end && printable_ascii(text[j]))
                j++;
            column += j - i;
            i = j;
            last = {ByteIndex{i - 1}, Column{column - 1}};
            joinable = true;
            continue;
        }
        int32_t bytes = 1;
        int cells = 1;
        bool is_text = false;
        if (b == '\t') {
            cells = tab_cells(column);
        } else if (pictured(b)) {
            cells = 2;
        } else if (b >= 0x80 && console::con.text_utf8) {
            char32_t code;
            int n = console::utf8_decode(line.text + i, line.len - i, code);
            int width = n > 0 ? console::text_width(code) : -1;
            if (width == 0 && joinable) {
                if (bound == Bound::bytes && n > room) return last;
                i += n;
                continue;
            }
            if (width > 0) {
                bytes = n;
                cells = width;
                is_text = true;
            }
        }
        if ((bound == Bound::bytes ? bytes : cells) > room) break;
        last = {ByteIndex{i}, Column{column}};
        joinable = is_text;
        i += bytes;
        column += cells;
    }
    return {ByteIndex{i}, Column{column}};
}

// The marks of a long line of the current view's document, made good for
// it as it stands (emptied down to its start when they held for something
// else); null for any other text.
ColumnMarks* marks_for(LineText line) {
    if (line.number == 0 || line.len < column_spacing) return nullptr;
    const DocStore& d = cur_store();
    ColumnMarks& m = cur_view().column_marks;
    const int tab = cur_screen().tab_width;
    const bool pic = pictured('\f'), utf8 = console::con.text_utf8;
    if (m.store == &d && m.number == line.number && m.tab_width == tab && m.pictured == pic &&
        m.utf8 == utf8) {
        // An edit of the line this key keeps the marks before it.
        const DocChange& c = d.change;
        if (m.serial != d.line_serial && c.changes == 1 && c.line_index >= 0)
            follow_column_marks(c.number, c.line_index, c.serial_before, c.serial_after);
        if (m.serial == d.line_serial) return &m;
    }
    m.store = &d;
    m.number = line.number;
    m.serial = d.line_serial;
    m.tab_width = tab;
    m.pictured = pic;
    m.utf8 = utf8;
    m.places.assign(1, Place{});
    return &m;
}

// walk_from the nearest mark that the walk would pass (the line's start
// for a line that keeps none).
template <Bound bound> Place walk(LineText line, int32_t limit) {
    ColumnMarks* m = marks_for(line);
    if (m == nullptr) return walk_from<bound>(line, limit, Place{}, nullptr);
    const std::vector<Place>& p = m->places;
    auto after = std::upper_bound(p.begin(), p.end(), limit, [](int32_t lim, const Place& q) {
        return lim < (bound == Bound::bytes ? q.index.n : q.column.n);
    });
    // The first mark lies at the start, which every walk passes.
    const Place from = after == p.begin() ? Place{} : *(after - 1);
    return walk_from<bound>(line, limit, from, after == p.end() ? m : nullptr);
}

constexpr int32_t unbounded = INT32_MAX;

unsigned char colour_at(LineText line, int32_t i) {
    return line.codes ? code_colour(line.codes[i]) : colour_text;
}

} // namespace

Place locate(LineText line, ByteIndex i) {
    Place p = walk<Bound::bytes>(line, i.n);
    if (p.index.n == line.len && i.n > line.len) return {i, Column{p.column.n + (i.n - line.len)}};
    return p;
}

Place place_at(LineText line, Column c) {
    Place p = walk<Bound::columns>(line, c.n);
    if (p.index.n == line.len && c.n > p.column.n)
        return {ByteIndex{line.len + (c.n - p.column.n)}, c};
    return p;
}

int cells_at(LineText line, ByteIndex i, Column at) {
    if (i.n >= line.len) return 1;
    return cells_of(char_at(line.text, line.len, i.n), at.n);
}

Column line_width(LineText line) {
    return walk<Bound::bytes>(line, unbounded).column;
}

void follow_column_marks(int32_t number, int32_t at, uint64_t before, uint64_t after) {
    ColumnMarks& m = cur_view().column_marks;
    if (m.store != &cur_store() || m.number != number || m.serial != before) return;
    // A mark at the edit's first byte or after it goes: the byte there may
    // now be another, and the columns after it moved.
    while (m.places.size() > 1 && m.places.back().index.n >= at)
        m.places.pop_back();
    m.serial = after;
}

Cut render_columns(LineText line, Column left, int width, console::Cell* dest) {
    const int32_t right = left.n + width;
    const console::Cell blank{U' ', colour_text};
    // Pass what lies left of the window; a character cut there leaves blanks.
    Place p = walk<Bound::columns>(line, left.n);
    Cut cut{left.n > 0 && line.len > 0, false};
    int32_t i = p.index.n, column = p.column.n;
    // Neighbouring bytes mostly have one code: its colour is looked up once.
    int code = -1;
    unsigned char code_attr = colour_text;
    while (i < line.len) {
        if (column >= right) {
            cut.right = true;
            break;
        }
        if (column >= left.n && plain_at(line, i)) {
            if (line.codes && line.codes[i] != code) {
                code = line.codes[i];
                code_attr = code_colour(line.codes[i]);
            }
            dest[column - left.n] =
                console::make_cell(static_cast<unsigned char>(line.text[i]), code_attr);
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
        } else if (c.kind == CharKind::byte && cells == 2) {
            const unsigned char comment = code_colour(ATTR_COMMENT);
            dest[x] = console::Cell{U'^', comment};
            dest[x + 1] = console::Cell{U'L', comment};
        } else if (c.kind == CharKind::byte) {
            dest[x] = console::Cell{
                console::cell_glyph(static_cast<unsigned char>(line.text[i]), true), colour};
        } else {
            console::Cell cell{c.code, colour};
            // Marks after the first max_marks are not drawn; the bytes stay.
            auto lead = static_cast<unsigned char>(line.text[i]);
            int32_t j = i + (lead < 0x80 ? 1 : console::utf8_length(lead));
            char32_t marks[console::max_marks];
            size_t n = 0;
            for (; n < console::max_marks && j < i + c.bytes; n++)
                j += console::utf8_decode(line.text + j, line.len - j, marks[n]);
            cell.marks = console::mark_entry({marks, n});
            dest[x] = cell;
            if (cells == 2) dest[x + 1] = console::Cell{console::wide_right, colour};
        }
        i += c.bytes;
        column += cells;
    }
    if (column < right) {
        const int32_t from = std::max(column - left.n, 0);
        console::fill_cells(dest + from, width - from, blank);
    }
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
