// Cursor motion and scrolling on documents longer than the window, with and
// without hidden lines.
#include "analysis/filters.h"
#include "screen/cursor.h"
#include "screen/rows.h"
#include "screen/view.h"
#include "store/document.h"
#include "store/lines.h"
#include "support/editor.h"

using namespace testing_support;

namespace {

class Cursor : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
};

TEST_F(Cursor, ArrowsMoveWithinTheWindowAndRefuseTheEdges) {
    open_text(numbered(5));
    run_keys({0, UP, 0, LEFT}); // on line 1, column 1: nothing moves
    EXPECT_EQ(cur_view().cursor.row, 1);
    EXPECT_EQ(cur_view().cursor.col, 1);
    run_keys({0, DOWN, 0, DOWN, 0, RIGHT, ctrl('D')});
    EXPECT_EQ(cur_view().cursor.row, 3);
    EXPECT_EQ(cur_view().cursor.col, 3);
    EXPECT_EQ(cur_view().cursor.index, 2);
    EXPECT_EQ(row_span(1, 1, 8), "   3:3  ");
    EXPECT_EQ(console::wherex(), 9);
    EXPECT_EQ(console::wherey(), 3);
    run_keys({ctrl('X'), ctrl('X'), ctrl('X'), ctrl('E'), ctrl('S')});
    EXPECT_EQ(cur_view().cursor.row, 4); // line 5 is the last: the third Down was refused
    EXPECT_EQ(cur_view().cursor.col, 2);
}

// Right goes on past the window's edge: the window follows by a third of
// its width, and comes back when the cursor reaches column 1.
TEST_F(Cursor, RightGoesOnPastTheEdgeAndTheWindowFollows) {
    open_text("x\n");
    for (int i = 0; i < 72; i++)
        console::push_keys({0, RIGHT});
    run_keys({});
    EXPECT_EQ(cur_view().cursor.col, 73);
    EXPECT_EQ(cur_view().left_col.n, 0); // column 73 is the last before the window moves
    run_keys({0, RIGHT});
    EXPECT_EQ(cur_view().cursor.col, 74);
    EXPECT_EQ(cur_view().left_col.n, 24);
    EXPECT_EQ(console::wherex(), 74 - 24 + 6);
    EXPECT_EQ(row_span(2, 7, 2), "\u00AB "); // line 1 is cut at the left
    run_keys({0, HOME});
    EXPECT_EQ(cur_view().left_col.n, 0);
    EXPECT_EQ(row_span(2, 7, 2), "x ");
}

TEST_F(Cursor, EndPastTheEdgeShowsTheEndAndLeftAndRightGoOn) {
    open_text(std::string(80, 'a') + "\n");
    EXPECT_EQ(row_span(2, 79, 2), "a\u00BB"); // cut at the right edge
    run_keys({0, END});
    EXPECT_EQ(cur_view().cursor.col, 81);
    EXPECT_EQ(cur_view().cursor.index, 80);
    EXPECT_EQ(cur_view().left_col.n, 24);
    EXPECT_EQ(row_span(2, 7, 74), ascii_view(std::string(80, 'a')));
    run_keys({0, LEFT});
    EXPECT_EQ(cur_view().cursor.col, 80);
    run_keys({0, HOME, 0, RIGHT});
    EXPECT_EQ(cur_view().cursor.col, 2);
    EXPECT_EQ(cur_view().left_col.n, 0);
}

TEST_F(Cursor, DownOffTheBottomScrollsOneLineAndDrawsTheNewRow) {
    open_text(numbered(30));
    run_keys({0, CTRL_END});
    EXPECT_EQ(cur_view().cursor.row, 23);
    std::string row3 = row(3);
    run_keys({0, DOWN});
    EXPECT_EQ(cur_view().cursor.row, 23);
    EXPECT_EQ(cur_view().row_number[0], 2);
    EXPECT_EQ(cur_view().row_number[22], 24);
    EXPECT_EQ(row(2), row3); // the rows moved up on the screen
    EXPECT_EQ(row_span(24, 1, 11), "  24: (l24)");
    EXPECT_EQ(row_span(1, 1, 8), "  24:1  ");
    run_keys({0, CTRL_HOME, 0, UP});
    EXPECT_EQ(cur_view().row_number[0], 1);
    EXPECT_EQ(cur_view().cursor.row, 1);
}

TEST_F(Cursor, ScrollingStepsOverHiddenLines) {
    open_text(numbered(40, "; c"));
    run_keys({0, F7}); // every third line hidden, COMPRESS off
    run_keys({0, CTRL_END, 0, DOWN});
    // The bottom row was line 23; the next visible line is 25 (24 is hidden).
    EXPECT_EQ(cur_view().row_number[22], 25);
    run_keys({0, CTRL_PGUP, 0, PGDN});
    // 22 visible lines on from line 1: lines 1..33 hold 22 visible ones.
    EXPECT_EQ(cur_view().row_number[0], 34);
}

TEST_F(Cursor, CompressedWindowScrollsAndPagesOverHiddenLines) {
    // Every third line is a comment: with COM and COMPRESS the window holds
    // only lines 1, 2, 4, 5, 7, ...
    open_text(numbered(90, "; c"));
    run_keys({0, F7, 0, F9});
    auto only_visible_rows = [] {
        for (int i = 0; i < cur_view().rows_shown; i++)
            EXPECT_NE(cur_view().row_number[i] % 3, 0)
                << "row " << i + 1 << " shows hidden line " << cur_view().row_number[i];
    };
    ASSERT_EQ(cur_view().rows_shown, 23);
    EXPECT_EQ(cur_view().row_number[22], 34);
    run_keys({0, CTRL_END, 0, DOWN}); // 36 is hidden: the new bottom row is 35
    EXPECT_EQ(cur_view().row_number[0], 2);
    EXPECT_EQ(cur_view().row_number[22], 35);
    EXPECT_EQ(row_span(24, 1, 11), "  35: (l35)");
    EXPECT_EQ(cursor_number(), 35);
    only_visible_rows();
    run_keys({0, DOWN}); // the step goes over line 36 to 37
    EXPECT_EQ(cur_view().row_number[22], 37);
    EXPECT_EQ(row_span(1, 1, 5), "  37:");
    run_keys({0, PGDN}); // 22 visible lines on from line 4
    EXPECT_EQ(cur_view().row_number[0], 37);
    EXPECT_EQ(cur_view().cursor.row, 23);
    only_visible_rows();
    run_keys({0, PGUP, 0, PGUP}); // the window moved both times: the row stays
    EXPECT_EQ(cur_view().row_number[0], 1);
    EXPECT_EQ(cur_view().cursor.row, 23);
    run_keys({0, CTRL_PGDN}); // 90 is hidden: the last visible line is 89
    EXPECT_EQ(cursor_number(), 89);
    EXPECT_EQ(cur_view().cursor.row, cur_view().rows_shown);
    EXPECT_EQ(cur_view().rows_shown, 22); // the first of the 22 steps up reached 89
    EXPECT_EQ(cur_view().row_number[0], 58);
    only_visible_rows();
    run_keys({0, PGDN}); // the last visible line becomes the top row
    EXPECT_EQ(cur_view().row_number[0], 89);
    EXPECT_EQ(cur_view().rows_shown, 1);
    EXPECT_EQ(cur_view().cursor.row, 1);
}

TEST_F(Cursor, UpFromRowOneWhenEverythingAboveIsHidden) {
    open_text("; a\n; b\n(c)\n(d)\n");
    run_keys({0, F7, 0, F9});
    EXPECT_EQ(cur_view().row_number[0], 3);
    run_keys({0, UP}); // compress: rebuilt at the same lines
    EXPECT_EQ(cur_view().row_number[0], 3);
    EXPECT_EQ(cur_view().cursor.row, 1);
    reset();
    open_text("; a\n; b\n(c)\n(d)\n");
    run_keys({0, F7});
    build_rows(3);
    redraw_rows();
    run_keys({0, UP}); // compress off: rebuilt from line 1
    EXPECT_EQ(cur_view().row_number[0], 1);
    EXPECT_EQ(cursor_number(), 1);
}

TEST_F(Cursor, PagingNearTheEndsClampsTheCursor) {
    open_text(numbered(30));
    run_keys({0, DOWN, 0, DOWN, 0, PGDN});
    EXPECT_EQ(cur_view().row_number[0], 23);
    EXPECT_EQ(cur_view().rows_shown, 8);
    EXPECT_EQ(cur_view().cursor.row, 3);
    run_keys({0, PGDN}); // the last line becomes the top row
    EXPECT_EQ(cur_view().row_number[0], 30);
    EXPECT_EQ(cur_view().cursor.row, 1);
    run_keys({0, PGUP, 0, PGUP, 0, DOWN, 0, PGUP});
    EXPECT_EQ(cur_view().row_number[0], 1);
    EXPECT_EQ(cur_view().cursor.row, 1); // the window did not move: the cursor goes to row 1
}

TEST_F(Cursor, TopBottomAndOneLineScrolls) {
    open_text(numbered(50));
    run_keys({0, CTRL_PGDN});
    EXPECT_EQ(cur_view().row_number[0], 28);
    EXPECT_EQ(cursor_number(), 50);
    run_keys({ctrl('Z')}); // the last line is already shown: nothing
    EXPECT_EQ(cur_view().row_number[0], 28);
    run_keys({0, UP, ctrl('W')});
    EXPECT_EQ(cur_view().row_number[0], 27);
    EXPECT_EQ(cursor_number(), 49); // the cursor keeps its line
    run_keys({ctrl('Q'), 'r'});
    EXPECT_EQ(cur_view().row_number[0], 1);
    EXPECT_EQ(cursor_number(), 1);
    run_keys({ctrl('W')}); // line 1 at the top: nothing
    EXPECT_EQ(cur_view().row_number[0], 1);
    run_keys({0, DOWN, ctrl('Z')});
    EXPECT_EQ(cur_view().row_number[0], 2);
    EXPECT_EQ(cursor_number(), 2);
}

TEST_F(Cursor, ShortDocumentBottomIsItsLastLine) {
    open_text(numbered(5));
    run_keys({ctrl('Q'), ctrl('C')});
    EXPECT_EQ(cur_view().row_number[0], 1);
    EXPECT_EQ(cur_view().cursor.row, 5);
    run_keys({ctrl('Q'), 'E'});
    EXPECT_EQ(cur_view().cursor.row, 1);
    run_keys({ctrl('Q'), 'x'});
    EXPECT_EQ(cur_view().cursor.row, 5);
}

TEST_F(Cursor, GotoLine) {
    open_text(numbered(100));
    struct Case {
        const char* reply;
        int32_t top;
    } cases[] = {{"", 1}, {"0", 1}, {"101", 1}, {"-5", 1}, {"abc", 1}, {"  42x", 42}, {"100", 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        run_keys({ctrl('Q'), ctrl('R')});
        console::push_keys({ctrl('Q'), 'g'});
        console::push_text(c.reply);
        run_keys({ENTER});
        EXPECT_EQ(cur_view().row_number[0], c.top);
        EXPECT_EQ(cursor_number(), c.top);
    }
    EXPECT_EQ(row_span(1, 1, 4), " 100");
}

// From far along a long line, the line gone to shows from its start with
// the cursor in column 1; a reply out of range leaves the column alone.
TEST_F(Cursor, GotoLineGoesToColumnOneOfTheLine) {
    open_text(std::string(300, 'x') + "\n(short)\n(b)\n");
    run_keys({0, END});
    ASSERT_GT(cur_view().left_col.n, 0);
    console::push_keys({ctrl('Q'), 'g'});
    console::push_text("9");
    run_keys({ENTER});
    EXPECT_EQ(cur_view().cursor.col, 301);
    console::push_keys({ctrl('Q'), 'g'});
    console::push_text("2");
    run_keys({ENTER});
    EXPECT_EQ(cursor_number(), 2);
    EXPECT_EQ(cur_view().cursor.col, 1);
    EXPECT_EQ(cur_view().cursor.index, 0);
    EXPECT_EQ(cur_view().left_col.n, 0);
    EXPECT_EQ(row_span(2, 1, 15), "   2: (short)  ");
    EXPECT_EQ(row_span(1, 1, 8), "   2:1  ");
    EXPECT_EQ(console::cursor_column(), 7);
    // Down keeps to column 1 from there.
    run_keys({0, DOWN});
    EXPECT_EQ(cur_view().cursor.col, 1);
}

} // namespace

namespace {

// Every motion key of the three key tables, in each of its forms, from the
// same place: top line 23, cursor on line 26 at column 5.
TEST_F(Cursor, EveryMotionKeyReachesItsOperation) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        int32_t top, line;
        int col;
    };
    const std::vector<Case> cases = {
        {"Up", {0, UP}, 23, 25, 5},
        {"Ctrl-E", {ctrl('E')}, 23, 25, 5},
        {"Down", {0, DOWN}, 23, 27, 5},
        {"Ctrl-X", {ctrl('X')}, 23, 27, 5},
        {"Left", {0, LEFT}, 23, 26, 4},
        {"Ctrl-S", {ctrl('S')}, 23, 26, 4},
        {"Right", {0, RIGHT}, 23, 26, 6},
        {"Ctrl-D", {ctrl('D')}, 23, 26, 6},
        {"PgDn", {0, PGDN}, 45, 48, 5},
        {"Ctrl-C", {ctrl('C')}, 45, 48, 5},
        {"PgUp", {0, PGUP}, 1, 4, 5},
        {"Ctrl-R", {ctrl('R')}, 1, 4, 5},
        {"Home", {0, HOME}, 23, 26, 1},
        {"Ctrl-Q S", {ctrl('Q'), 'S'}, 23, 26, 1},
        {"End", {0, END}, 23, 26, 6},
        {"Ctrl-Q d", {ctrl('Q'), 'd'}, 23, 26, 6},
        {"Ctrl-Q Ctrl-D", {ctrl('Q'), ctrl('D')}, 23, 26, 6},
        {"Ctrl-Home", {0, CTRL_HOME}, 23, 23, 5},
        {"Ctrl-Q e", {ctrl('Q'), 'e'}, 23, 23, 5},
        {"Ctrl-End", {0, CTRL_END}, 23, 45, 5},
        {"Ctrl-Q X", {ctrl('Q'), 'X'}, 23, 45, 5},
        {"Ctrl-PgUp", {0, CTRL_PGUP}, 1, 1, 1},
        {"Ctrl-Q r", {ctrl('Q'), 'r'}, 1, 1, 1},
        {"Ctrl-PgDn", {0, CTRL_PGDN}, 78, 100, 5},
        {"Ctrl-Q c", {ctrl('Q'), 'c'}, 78, 100, 5},
        {"Ctrl-W", {ctrl('W')}, 22, 26, 5},
        {"Ctrl-Z", {ctrl('Z')}, 24, 26, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        open_text(numbered(100));
        run_keys({0, PGDN, 0, DOWN, 0, DOWN, 0, DOWN, 0, RIGHT, 0, RIGHT, 0, RIGHT, 0, RIGHT});
        ASSERT_EQ(top_number(), 23);
        ASSERT_EQ(cursor_number(), 26);
        for (int k : c.keys)
            console::push_keys({k});
        run_keys({});
        EXPECT_EQ(top_number(), c.top);
        EXPECT_EQ(cursor_number(), c.line);
        EXPECT_EQ(cur_view().cursor.col, c.col);
    }
}

} // namespace

TEST(CursorStatus, LongLineNumbersAndColumnsShowWhole) {
    reset();
    open_text(std::string(1200, 'x') + "\n");
    run_keys({0, END});
    EXPECT_EQ(row_span(1, 1, 10), "   1:1201 ");
    run_keys({0, HOME});
    EXPECT_EQ(row_span(1, 1, 10), "   1:1    ") << "a shorter position leaves nothing behind";
}

namespace {

// The places of a line walked from its start, for the line's own walks to
// agree with: a LineText with no number keeps no marks.
void expect_walks_agree(int32_t number, const std::vector<int32_t>& probes) {
    const Line* l = line_at(number);
    const LineText kept{line_text(l), line_len(l), nullptr, number};
    const LineText plain{line_text(l), line_len(l)};
    for (int32_t b : probes) {
        SCOPED_TRACE("byte " + std::to_string(b));
        const Place p = locate(plain, ByteIndex{b});
        const Place q = locate(kept, ByteIndex{b});
        ASSERT_EQ(q.index, p.index);
        ASSERT_EQ(q.column, p.column);
        const Place c = place_at(kept, p.column);
        ASSERT_EQ(c.index, place_at(plain, p.column).index);
        ASSERT_EQ(place_at(kept, Column{p.column.n + 1}).index,
                  place_at(plain, Column{p.column.n + 1}).index);
    }
    ASSERT_EQ(line_width(kept), line_width(plain));
}

} // namespace

// A long line keeps its columns at marks every 64 KiB, and walks begin at
// the nearest: with tabs, wide characters and combining marks at and about
// each mark, and edits there (a character typed at a mark, one that turns
// the mark's byte into a mark of another character, a tab whose width moves
// every column after it), then undone, every walk finds what a walk from
// the line's start finds.
TEST(CursorStatus, ALongLineWalksFromItsKeptColumnsAsFromItsStart) {
    reset();
    std::string line;
    const char* odd[] = {"\t", "\xE6\xBC\xA2", "e\xCC\x81", "\xCE\xBB", "\x01"};
    std::vector<int32_t> probes;
    for (int k = 0; line.size() < 5 * 65536; k++) {
        line += "(ab c) ";
        const auto at = static_cast<int32_t>(line.size());
        if (at % 65536 > 65536 - 24 || at % 65536 < 24) {
            line += odd[k % std::size(odd)];
            probes.push_back(at);
            probes.push_back(at + 1);
        }
    }
    open_text(line + "\n(next)\n", "doc.el");
    const auto len = static_cast<int32_t>(line.size());
    probes.push_back(len);
    probes.push_back(len + 3);
    expect_walks_agree(1, probes);
    const std::string edits[] = {"x", "\xCC\x81", "\t", "\xE6\xBC\xA2", "\t\t"};
    int step = 0;
    for (int32_t at : {65536, 2 * 65536 + 1, 3 * 65536 - 1, 4 * 65536, 100}) {
        const std::string& text = edits[step++ % std::size(edits)];
        SCOPED_TRACE("edit at " + std::to_string(at));
        doc_change_clear();
        ASSERT_EQ(doc_edit(DocPos{1, at}, 0, text.data(), text.size()), DOC_DONE);
        expect_walks_agree(1, probes);
        doc_change_clear();
        ASSERT_EQ(doc_edit(DocPos{1, at}, 1, nullptr, 0), DOC_DONE);
        expect_walks_agree(1, probes);
        doc_change_clear();
        cursor_at(1, at);
        run_keys({'x'});
        expect_walks_agree(1, probes);
        run_keys({ctrl('U')});
        expect_walks_agree(1, probes);
    }
    // With another tab width every column after a tab moves.
    cur_screen().tab_width = 4;
    expect_walks_agree(1, probes);
    cur_screen().tab_width = 8;
}
