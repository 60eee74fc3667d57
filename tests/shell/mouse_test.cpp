// The mouse in the editor: clicks place the cursor on the text under the
// pointer, a drag marks a block, the wheel scrolls as Ctrl-W and Ctrl-Z do,
// other places ignore it.
#include "screen/colours.h"
#include "screen/cursor.h"
#include "screen/rows.h"
#include "screen/view.h"
#include "store/block.h"
#include "support/editor.h"

using namespace testing_support;
using console::MouseEvent;
using console::MouseKind;

namespace {

class Mouse : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
};

void mouse(MouseKind kind, int x, int y, int button = 0) {
    console::push_mouse(MouseEvent{kind, button, x, y});
    run_keys({});
}

void click(int x, int y) {
    mouse(MouseKind::press, x, y);
    mouse(MouseKind::release, x, y);
}

TEST_F(Mouse, ClickPutsTheCursorOnTheCellUnderThePointer) {
    open_text("(first line)\n(second)\n(third)\n");
    click(6 + 4, 3); // the gutter is six columns: the fourth character of line 2
    EXPECT_EQ(cursor_number(), 2);
    EXPECT_EQ(cur_view().cursor.index, 3);
    EXPECT_EQ(console::cursor_column(), 10);
    EXPECT_EQ(console::cursor_row(), 3);
    EXPECT_EQ(row_span(1, 1, 8), "   2:4  ");
    click(30, 2); // past the end of the line: the cursor goes there, as it may
    EXPECT_EQ(cursor_number(), 1);
    EXPECT_EQ(cur_view().cursor.col, 24);
    run_keys({0, F6}); // without the gutter the text starts in column 1
    click(1, 4);
    EXPECT_EQ(cursor_number(), 3);
    EXPECT_EQ(cur_view().cursor.col, 1);
}

TEST_F(Mouse, ClickCountsDisplayColumnsAcrossTabsWideCharactersAndSidewaysScrolling) {
    // A tab to column 8, then ab(, a two-byte lambda in column 12, ")", a
    // blank and a wide character in columns 15 and 16.
    open_text("\tab(\xCE\xBB) \xE6\x97\xA5!\n" + std::string(100, 'x') + "\n");
    const struct {
        int column; // on the screen, after the gutter
        int32_t index, col;
    } cases[] = {
        {5, 0, 1},   // inside the tab: the tab
        {9, 1, 9},   // a
        {12, 4, 12}, // the lambda
        {16, 8, 15}, // the right half of the wide character: the character
        {17, 11, 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        click(6 + c.column, 2);
        EXPECT_EQ(cur_view().cursor.index, c.index);
        EXPECT_EQ(cur_view().cursor.col, c.col);
    }
    run_keys({0, DOWN, 0, END}); // the long line: the window moves sideways
    ASSERT_GT(cur_view().left_col.n, 0);
    click(6 + 2, 3);
    EXPECT_EQ(cur_view().cursor.col, cur_view().left_col.n + 2);
    EXPECT_EQ(cur_view().cursor.index, cur_view().left_col.n + 1);
}

TEST_F(Mouse, ClicksOutsideTheTextAndOtherButtonsDoNothing) {
    open_text("(a)\n(b)\n(c)\n");
    cursor_at(2, 1);
    const struct {
        const char* where;
        int x, y, button;
    } cases[] = {
        {"status line", 10, 1, 0},  {"mode line", 10, 25, 0},           {"gutter", 6, 3, 0},
        {"gutter edge", 1, 2, 0},   {"below the last line", 10, 10, 0}, {"right button", 8, 3, 2},
        {"middle button", 8, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        mouse(MouseKind::press, c.x, c.y, c.button);
        EXPECT_EQ(cursor_number(), 2);
        EXPECT_EQ(cur_view().cursor.index, 1);
    }
    mouse(MouseKind::drag, 9, 4); // a drag that did not start on the text
    EXPECT_EQ(cursor_number(), 2);
}

TEST_F(Mouse, ClickUnderFiltersLandsOnTheLineOfThatRow) {
    open_text("(a\n; note\n b)\n; more\n(c)\n");
    run_keys({0, F7, 0, F9}); // COM and COMPRESS: rows show lines 1, 3, 5
    click(8, 4);
    EXPECT_EQ(cursor_number(), 5);
    EXPECT_EQ(cur_view().cursor.index, 1);
}

// A drag marks the block from the press to the pointer in either direction,
// as Ctrl-K B and Ctrl-K K there would; a click alone leaves the block.
TEST_F(Mouse, DragMarksABlockAsCtrlKBAndK) {
    const std::string doc = "(alpha)\n(beta)\n(gamma)\n";
    for (bool backwards : {false, true}) {
        SCOPED_TRACE(backwards ? "backwards" : "forwards");
        reset();
        open_text(doc);
        int from_x = 6 + 3, from_y = 2, to_x = 6 + 2, to_y = 4; // line 1 index 2, line 3 index 1
        if (backwards) {
            std::swap(from_x, to_x);
            std::swap(from_y, to_y);
        }
        mouse(MouseKind::press, from_x, from_y);
        mouse(MouseKind::drag, 6 + 5, 3); // through line 2
        mouse(MouseKind::drag, to_x, to_y);
        mouse(MouseKind::drag, 10, 1); // over the status line: the block stays
        mouse(MouseKind::release, to_x, to_y);
        EXPECT_EQ(cur_block().start.number, 1);
        EXPECT_EQ(cur_block().start.index, 2);
        EXPECT_EQ(cur_block().end.number, 3);
        EXPECT_EQ(cur_block().end.index, 1);
        EXPECT_EQ(attr_at(6 + 3, 2), colour_block); // the marking shows
        EXPECT_NE(attr_at(6 + 2, 2), colour_block);
        EXPECT_NE(attr_at(6 + 2, 4), colour_block);
        run_keys({ctrl('K'), 'y'}); // the block is the editor's block: Ctrl-K Y deletes it
        EXPECT_EQ(document_text(), "(agamma)");
    }
    click(6 + 1, 2); // press and release without moving
    EXPECT_EQ(cur_block().start.number, 0);
    mouse(MouseKind::drag, 6 + 4, 2); // a motion after the release marks nothing
    EXPECT_EQ(cur_block().start.number, 0);
}

// A drag that goes below the last line ends the block at the end of that
// line, as the last row's end would; back over the text it follows again.
TEST_F(Mouse, DragBelowTheLastLineEndsAtItsEnd) {
    open_text("(alpha)\n(beta)\n(gamma)\n");
    mouse(MouseKind::press, 6 + 3, 3); // line 2, index 2
    mouse(MouseKind::drag, 6 + 1, 10);
    EXPECT_EQ(cur_block().start.number, 2);
    EXPECT_EQ(cur_block().start.index, 2);
    EXPECT_EQ(cur_block().end.number, 3);
    EXPECT_EQ(cur_block().end.index, 7);
    EXPECT_EQ(cursor_number(), 3);
    EXPECT_EQ(attr_at(6 + 7, 4), colour_block);
    mouse(MouseKind::drag, 2, 24); // the last text row, over the gutter
    EXPECT_EQ(cur_block().end.number, 3);
    EXPECT_EQ(cur_block().end.index, 7);
    mouse(MouseKind::drag, 6 + 2, 2); // back above the press: the block turns
    mouse(MouseKind::release, 6 + 2, 2);
    EXPECT_EQ(cur_block().start.number, 1);
    EXPECT_EQ(cur_block().start.index, 1);
    EXPECT_EQ(cur_block().end.number, 2);
    EXPECT_EQ(cur_block().end.index, 2);
    run_keys({ctrl('K'), 'y'});
    EXPECT_EQ(document_text(), "(eta)\n(gamma)");
    // Over the mode line the block stays as it was.
    mouse(MouseKind::press, 6 + 1, 2);
    mouse(MouseKind::drag, 6 + 3, 25);
    EXPECT_EQ(cur_block().start.number, 0);
}

TEST_F(Mouse, WheelScrollsThreeLinesAsTheScrollKeys) {
    open_text(numbered(100));
    cursor_at(5, 0); // line 5
    mouse(MouseKind::wheel_down, 20, 10);
    EXPECT_EQ(top_number(), 4);
    EXPECT_EQ(cursor_number(), 5);        // the cursor keeps its line
    mouse(MouseKind::wheel_down, 20, 10); // the cursor's row scrolls away: it takes the top line
    EXPECT_EQ(top_number(), 7);
    EXPECT_EQ(cursor_number(), 7);
    mouse(MouseKind::wheel_up, 20, 10);
    EXPECT_EQ(top_number(), 4);
    EXPECT_EQ(cursor_number(), 7);
    mouse(MouseKind::wheel_up, 20, 10); // stops at line 1
    mouse(MouseKind::wheel_up, 20, 10);
    EXPECT_EQ(top_number(), 1);
    EXPECT_EQ(cursor_number(), 7);
}

} // namespace
