// Bytes to display columns and back: the table of what each kind of byte
// sequence takes on the screen, the cells that show it, and where the
// window moves sideways.
#include "console/console.h"
#include "screen/colours.h"
#include "screen/columns.h"
#include "screen/view.h"
#include "store/chars.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Both numbers count from 0. A character covers the bytes and columns from its own bound up to,
// but not including, the next one, so a bound says nothing about width without its successor.
struct Bound {
    int32_t byte;
    int32_t column;
};

// The bounds must be in order and end with the end of the text, because the test reads them in
// pairs and takes the last as the end, not as a character.
struct MappingCase {
    const char* name;
    std::string text;
    std::vector<Bound> bounds; // every character start and the end, with their columns
    std::string shown;         // the cells from column 0, in UTF-8
};

// A sequence that forms one character has a single bound, so e with two marks runs from byte 0 to
// byte 5 in one column. A sequence that is refused has a bound for each byte, each one column
// wide: the cut-off pair before x gives bytes 0, 1, 2 at columns 0, 1, 2.
const std::vector<MappingCase> mapping_cases = {
    {"ASCII", "(ab)", {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}, "(ab)"},
    {"2-byte", "\xC3\xA9x", {{0, 0}, {2, 1}, {3, 2}}, "\u00E9x"},
    {"3-byte", "\xE2\x80\xA6", {{0, 0}, {3, 1}}, "\u2026"},
    {"4-byte", "\xF0\x9D\x84\x9E!", {{0, 0}, {4, 1}, {5, 2}}, "\U0001D11E!"},
    {"wide", "\xE6\xBC\xA2\xE5\xAD\x97x", {{0, 0}, {3, 2}, {6, 4}, {7, 5}}, "\u6F22\u5B57x"},
    {"combining marks go with the character before",
     "e\xCC\x81\xCC\xA3x",
     {{0, 0}, {5, 1}, {6, 2}},
     "e\u0301\u0323x"},
    {"every mark goes with its character",
     "e\xCC\x81\xCC\xA3\xCC\x88\xCC\x82\xCC\xB0x",
     {{0, 0}, {11, 1}, {12, 2}},
     "e\u0301\u0323\u0308\u0302\u0330x"},
    {"a mark on a question mark", "?\xCC\x81?", {{0, 0}, {3, 1}, {4, 2}}, "?\u0301?"},
    {"a mark at the start shows as its bytes",
     "\xCC\x81"
     "a",
     {{0, 0}, {1, 1}, {2, 2}, {3, 3}},
     "\u2560\u00FCa"},
    {"a mark after a tab shows as its bytes",
     "\t\xCC\x81",
     {{0, 0}, {1, 8}, {2, 9}, {3, 10}},
     "        \u2560\u00FC"},
    {"invalid byte",
     "\xFF"
     "a",
     {{0, 0}, {1, 1}, {2, 2}},
     "\u00A0a"},
    {"overlong", "\xC0\xAF", {{0, 0}, {1, 1}, {2, 2}}, "\u2514\u00BB"},
    {"cut off", "\xE2\x82x", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, "\u0393\u00E9x"},
    {"cut off at the end of the line",
     "a\xF0\x9F\x98",
     {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}},
     "a\u2261\u0192\u00FF"},
    {"surrogate", "\xED\xA0\x80", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, "\u03C6\u00E1\u00C7"},
    {"beyond U+10FFFF",
     "\xF4\x90\x80\x80",
     {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}},
     "\u2320\u00C9\u00C7\u00C7"},
    {"C0 and DEL", "\x01\x1B\x7F", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, "\u263A\u2190\u2302"},
    {"C1 as a valid sequence shows as its bytes",
     "\xC2\x9B",
     {{0, 0}, {1, 1}, {2, 2}},
     "\u252C\u00A2"},
    {"a format code shows as its bytes",
     "\xE2\x80\xAE",
     {{0, 0}, {1, 1}, {2, 2}, {3, 3}},
     "\u0393\u00C7\u00AB"},
    {"NUL", std::string("a\0b", 3), {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, "a b"},
    {"lone CR", "a\rb", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, "a\u266Ab"},
    {"tab after a wide character",
     "\xE6\xBC\xA2\tx",
     {{0, 0}, {3, 2}, {4, 8}, {5, 9}},
     "\u6F22      x"},
};

// The result points into the string and copies nothing, so the string must outlive it and stay
// unchanged while it is in use.
LineText text_of(const std::string& s) {
    return LineText{s.data(), static_cast<int32_t>(s.size())};
}

// Renders the window that starts at column left and joins the text of its cells. The result can
// hold fewer characters than width: two wide characters and x fill five cells but come back as
// three characters, the second cell of a wide one adding nothing. The cut flags are handed over
// only if the caller passes a place for them.
std::string shown(const std::string& s, int32_t left, int width, Cut* cut = nullptr) {
    std::vector<console::Cell> cells(static_cast<std::size_t>(width));
    Cut c = render_columns(text_of(s), Column{left}, width, cells.data());
    if (cut) *cut = c;
    std::string out;
    for (const console::Cell& cell : cells)
        out += console::cell_text(cell);
    return out;
}

class Columns : public ::testing::Test {
  protected:
    // Tab width and the UTF-8 switch are global state that the mapping depends on, and some tests
    // here change them. Each test therefore starts from 8 and on.
    void SetUp() override {
        cur_screen().tab_width = 8;
        console::con.text_utf8 = 1;
    }
    // GoogleTest runs this even after a fatal assertion, so a changed tab width or switch doesn't
    // leak into other suites.
    void TearDown() override {
        cur_screen().tab_width = 8;
        console::con.text_utf8 = 1;
    }
};

TEST_F(Columns, BytesToColumnsAndBack) {
    for (const MappingCase& c : mapping_cases) {
        SCOPED_TRACE(c.name);
        LineText line = text_of(c.text);
        const Bound end = c.bounds.back();
        // The loop stops one short of the last bound, which has no successor to pair with.
        for (std::size_t k = 0; k + 1 < c.bounds.size(); k++) {
            const Bound at = c.bounds[k], next = c.bounds[k + 1];
            SCOPED_TRACE("character at byte " + std::to_string(at.byte));
            EXPECT_EQ(next_char(line.text, line.len, at.byte), next.byte);
            EXPECT_EQ(prev_char(line.text, line.len, next.byte), at.byte);
            // Every byte of the character maps to its start, every column it
            // covers back to it.
            for (int32_t b = at.byte; b < next.byte; b++) {
                // A byte inside a character must give the character's start, not a place of its
                // own: bytes 0, 1 and 2 of the first wide character all give index 0, column 0.
                Place p = locate(line, ByteIndex{b});
                EXPECT_EQ(p.index.n, at.byte) << "byte " << b;
                EXPECT_EQ(p.column.n, at.column) << "byte " << b;
            }
            for (int32_t col = at.column; col < next.column; col++) {
                Place p = place_at(line, Column{col});
                EXPECT_EQ(p.index.n, at.byte) << "column " << col;
                EXPECT_EQ(p.column.n, at.column) << "column " << col;
            }
            // The starting column is passed in because a tab's width depends on it: after one wide
            // character it starts at column 2 and takes 6 cells to reach 8.
            EXPECT_EQ(cells_at(line, ByteIndex{at.byte}, Column{at.column}),
                      next.column - at.column);
        }
        EXPECT_EQ(line_width(line).n, end.column);
        // Past the end every column is one byte of blank.
        Place past = locate(line, ByteIndex{end.byte + 3});
        // For the "wide" case the text ends at byte 7, column 5, so byte 10 and column 8 must map
        // to each other.
        EXPECT_EQ(past.column.n, end.column + 3);
        Place back = place_at(line, Column{end.column + 3});
        EXPECT_EQ(back.index.n, end.byte + 3);
        EXPECT_EQ(shown(c.text, 0, end.column), c.shown);
    }
}

TEST_F(Columns, ATabReachesTheNextStopFromEveryColumn) {
    for (int width : {8, 4, 1, 16}) {
        cur_screen().tab_width = width;
        // Running to twice the width covers tabs just before, on and just after a stop.
        for (int k = 0; k <= 2 * width; k++) {
            SCOPED_TRACE("tab width " + std::to_string(width) + ", tab at column " +
                         std::to_string(k));
            std::string s = std::string(static_cast<std::size_t>(k), 'x') + "\t|";
            // A tab already on a stop goes on to the next one: with width 8, a tab at column 7
            // ends at 8, but one at column 8 ends at 16.
            int32_t stop = (k / width + 1) * width;
            EXPECT_EQ(locate(text_of(s), ByteIndex{k + 1}).column.n, stop);
            // The last column the tab covers still belongs to the tab, whose byte is k because
            // every character before it is one byte and one column.
            EXPECT_EQ(place_at(text_of(s), Column{stop - 1}).index.n, k);
            EXPECT_EQ(shown(s, 0, stop + 1),
                      std::string(static_cast<std::size_t>(k), 'x') +
                          std::string(static_cast<std::size_t>(stop - k), ' ') + "|");
        }
    }
}

TEST_F(Columns, WithoutUTF8EveryByteIsACharacterOfItsOwn) {
    console::con.text_utf8 = 0;
    const std::string s = "\xC3\xA9\xE6\xBC\xA2\tx";
    LineText line = text_of(s);
    for (int32_t b = 0; b < 5; b++) {
        EXPECT_EQ(next_char(line.text, line.len, b), b + 1);
        EXPECT_EQ(locate(line, ByteIndex{b}).column.n, b);
    }
    // The five bytes before the tab now take five columns, so the tab runs from column 5 to 8 and
    // x, at byte 6, stands at 8.
    EXPECT_EQ(locate(line, ByteIndex{6}).column.n, 8); // tabs still expand
    EXPECT_EQ(shown(s, 0, 9), "\u251C\u2310\u00B5\u255D\u00F3   x");
}

TEST_F(Columns, EdgesCutCharactersIntoBlanksAndSayWhereTheyCut) {
    const std::string wide = "\xE6\xBC\xA2\xE5\xAD\x97\xE6\xBC\xA2"; // three wide characters
    // A cut means that some of the text lies beyond that edge, not merely that the window is
    // scrolled. The empty line viewed from column 4 has no cut, while "ab" from column 4 is cut at
    // the left. With wide text from column 1 and four cells, the halves of the first and third
    // characters become blanks and both sides are cut.
    const struct {
        const char* name;
        std::string text;
        int32_t left;
        int width;
        std::string shown;
        bool left_cut, right_cut;
    } cases[] = {
        {"whole", "abc", 0, 5, "abc  ", false, false},
        {"ends in the last column", "abcde", 0, 5, "abcde", false, false},
        {"one past the last column", "abcdef", 0, 5, "abcde", false, true},
        {"from the left", "abcdef", 2, 3, "cde", true, true},
        {"a wide character astride the right edge", wide, 0, 3, "\u6F22 ", false, true},
        {"a wide character astride the left edge", wide, 1, 4, " \u5B57 ", true, true},
        {"a tab astride the left edge", "\tx", 4, 6, "    x ", true, false},
        {"a short line left of the window", "ab", 4, 3, "   ", true, false},
        {"an empty line", "", 4, 3, "   ", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Cut cut;
        EXPECT_EQ(shown(c.text, c.left, c.width, &cut), c.shown);
        EXPECT_EQ(cut.left, c.left_cut);
        EXPECT_EQ(cut.right, c.right_cut);
    }
}

TEST_F(Columns, TheWindowMovesByThirdsWhenTheCursorPassesAnEdge) {
    // Columns count from 0, and cells is how many the character at the cursor takes. At width 74 a
    // third is 24 and the last cell is kept for the marker, so the cursor's character must end by
    // cell 72. For cursor 9999 the window must start at 9927 or later, and the first multiple of
    // 24 there is 9936.
    const struct {
        int32_t left, cursor;
        int cells, width;
        int32_t want;
    } cases[] = {
        {0, 72, 1, 74, 0},      // the last column before the marker
        {0, 73, 1, 74, 24},     // one past: a third of the width
        {0, 72, 2, 74, 24},     // a wide character needs both cells
        {0, 9999, 1, 74, 9936}, // a jump: whole thirds, the cursor shows
        {24, 25, 1, 74, 24},    // right of the left marker
        {24, 24, 1, 74, 0},     // on the left marker: back a third
        {48, 30, 1, 74, 24},    //
        {9936, 0, 1, 74, 0},    // column 1: back to the start
        {0, 20, 1, 14, 8},      // a narrow window
        {0, 5, 1, 3, 4},        // too narrow for thirds: just right of the marker
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("left " + std::to_string(c.left) + " cursor " + std::to_string(c.cursor) +
                     " width " + std::to_string(c.width));
        Column got = scroll_for(Column{c.left}, Column{c.cursor}, c.cells, c.width);
        EXPECT_EQ(got.n, c.want);
    }
}

} // namespace

namespace {

// Where each character starts and its column, stepping by char_at alone.
std::vector<Bound> reference_bounds(const std::string& s) {
    std::vector<Bound> out;
    int32_t i = 0, column = 0, len = static_cast<int32_t>(s.size());
    while (i < len) {
        out.push_back({i, column});
        CharSpan c = char_at(s.data(), len, i);
        // The tab's advance is worked out here from the running column: with width 8, a tab at
        // column 10 adds 8 - 2 = 6 and ends at 16.
        column += c.kind == CharKind::tab ? cur_screen().tab_width - column % cur_screen().tab_width
                                          : c.width;
        i += c.bytes;
    }
    // The closing bound gives the last character its end and also serves as the expected line
    // width.
    out.push_back({i, column});
    return out;
}

} // namespace

// The walk along a line groups bytes a code point at a time; it must agree
// with char_at's characters on lines that mix every kind.
TEST_F(Columns, PlacesAgreeWithTheCharactersOnMixedLines) {
    // Meaning depends on the neighbours: the combining mark joins a letter before it but stands as
    // separate bytes after a tab or at the start. No piece begins with a continuation byte, so a
    // cut-off sequence is never completed by the piece after it.
    const char* pieces[] = {
        "a",    "(",        "\t",   "\xCE\xBB", "\xE6\xBC\xA2", "\xCC\x81",         "\xE2\x80\xAE",
        "\xC0", "\xE2\x82", "\x01", "\x7F",     "\xC2\x9B",     "\xF0\x9F\x98\x80", "\xED\xA0\x80"};
    // The fixed seed gives the same 300 lines on every run, so a failing line number can be
    // reproduced.
    uint32_t seed = 7;
    for (int line = 0; line < 300; line++) {
        std::string s;
        for (int k = 0; k < 12; k++) {
            seed = seed * 1664525u + 1013904223u;
            // The shift drops the lowest bits, which repeat after short cycles in a generator of
            // this kind. The unsigned arithmetic above wraps by definition.
            s += pieces[(seed >> 8) % std::size(pieces)];
        }
        SCOPED_TRACE("line " + std::to_string(line));
        const LineText text = text_of(s);
        const std::vector<Bound> bounds = reference_bounds(s);
        for (std::size_t k = 0; k + 1 < bounds.size(); k++) {
            for (int32_t b = bounds[k].byte; b < bounds[k + 1].byte; b++) {
                Place p = locate(text, ByteIndex{b});
                // A fatal assertion ends the test at the first disagreement, with the traced line
                // number and the byte or column to find it by.
                ASSERT_EQ(p.index.n, bounds[k].byte) << "byte " << b;
                ASSERT_EQ(p.column.n, bounds[k].column) << "byte " << b;
            }
            for (int32_t col = bounds[k].column; col < bounds[k + 1].column; col++) {
                Place p = place_at(text, Column{col});
                ASSERT_EQ(p.index.n, bounds[k].byte) << "column " << col;
                ASSERT_EQ(p.column.n, bounds[k].column) << "column " << col;
            }
        }
        ASSERT_EQ(line_width(text).n, bounds.back().column);
    }
}
