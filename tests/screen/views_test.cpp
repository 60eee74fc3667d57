// Two views on the screen: Ctrl-O 2 splits the text window, Ctrl-O O moves
// the keys, Ctrl-O 1 goes back to one; the view without the keys follows the
// edits, keeps its own filters, and the rows are shared again on a resize.
#include "screen/colours.h"
#include "screen/rows.h"
#include "screen/view.h"
#include "shell/editor.h"
#include "shell/message.h"
#include "support/editor.h"

using namespace testing_support;
using console::MouseEvent;
using console::MouseKind;

namespace {

class Views : public ::testing::Test {
  protected:
    void SetUp() override {
        reset();
        console::con.resize_hook = redraw_after_resize;
    }
    void TearDown() override { console::con.resize_hook = nullptr; }
};

// The line number shown under a view's cursor.
int32_t cursor_line_of(const View& v) {
    return v.row_number[v.cursor.row - 1];
}

void split() {
    run_keys({ctrl('O'), '2'});
}

// On 80 x 25: status 1 on row 1, text 1 on rows 2-12, status 2 on row 13,
// text 2 on rows 14-24, the mode line on row 25.
TEST_F(Views, SplitShowsTheSameDocumentTwiceWithAStatusLineEach) {
    open_text(numbered(100));
    run_keys({0, DOWN, 0, DOWN});
    split();
    const Editor& ed = cur_editor();
    ASSERT_EQ(ed.view_count, 2);
    EXPECT_EQ(ed.current, 0);
    EXPECT_EQ(ed.views[0].top, 1);
    EXPECT_EQ(ed.views[0].text_rows, 11);
    EXPECT_EQ(ed.views[1].top, 13);
    EXPECT_EQ(ed.views[1].text_rows, 11);
    for (int y : {2, 14})
        EXPECT_EQ(row_span(y, 1, 10), "   1: (l1)") << "row " << y;
    EXPECT_EQ(row_span(12, 1, 11), "  11: (l11)");
    EXPECT_EQ(row_span(24, 1, 11), "  11: (l11)");
    // Both status lines show the cursor's place; the one with the keys in
    // the bar colour, the other dimmer.
    EXPECT_EQ(row_span(1, 1, 8), "   3:1  ");
    EXPECT_EQ(row_span(13, 1, 8), "   3:1  ");
    EXPECT_EQ(attr_at(1, 1), colour_bar);
    EXPECT_EQ(attr_at(1, 13), colour_bar_other);
    EXPECT_EQ(row_span(25, 50, 7), "Hidden:");
    EXPECT_EQ(console::cursor_row(), 4);
    // An odd number of rows: the upper view takes the extra one.
    console::push_resize(80, 26);
    run_keys({});
    EXPECT_EQ(cur_editor().views[0].text_rows, 12);
    EXPECT_EQ(cur_editor().views[1].top, 14);
    EXPECT_EQ(row_span(26, 50, 7), "Hidden:");
}

TEST_F(Views, TypingInOneViewShowsInTheOtherAndItsCursorFollows) {
    open_text(numbered(100));
    split();
    // The lower view's cursor on line 5, then the keys back to the upper.
    run_keys({ctrl('O'), 'o', 0, DOWN, 0, DOWN, 0, DOWN, 0, DOWN, ctrl('O'), 'o'});
    ASSERT_EQ(cur_editor().current, 0);
    // A cell the drawing would blank, on a row of the lower view that shows
    // a line the typing leaves alone: the typing draws only the row it changed.
    const console::Cell mark{U'#', colour_text};
    console::puttext(80, 20, 80, 20, &mark);
    run_text("zz");
    EXPECT_EQ(row_span(2, 1, 12), "   1: zz(l1)");
    EXPECT_EQ(row_span(14, 1, 12), "   1: zz(l1)");
    EXPECT_EQ(ch_at(80, 20), U'#');
    EXPECT_EQ(row_span(13, 43, 1), "*");
    // A line inserted above the other view's cursor moves it down a line, on
    // the same text; one deleted moves it back.
    run_keys({ENTER});
    const View& lower = cur_editor().views[1];
    EXPECT_EQ(cursor_line_of(lower), 6);
    EXPECT_EQ(row_span(13, 1, 8), "   6:1  ");
    EXPECT_EQ(row_span(14 + lower.cursor.row - 1, 1, 10), "   6: (l5)");
    run_keys({ctrl('Y'), ctrl('Y')});
    EXPECT_EQ(cursor_line_of(lower), 4);
    EXPECT_EQ(row_span(14, 1, 10), "   1: zz  ");
    EXPECT_EQ(row_span(15, 1, 10), "   2: (l3)");
    // The keys' view keeps its cursor where the keys put it.
    EXPECT_EQ(console::cursor_row(), 3);
}

TEST_F(Views, OneAndOtherAndTheBlockInBoth) {
    open_text(numbered(50));
    split();
    run_keys({ctrl('O'), 'O', 0, PGDN});
    Editor& ed = cur_editor();
    EXPECT_EQ(ed.current, 1);
    EXPECT_EQ(attr_at(1, 1), colour_bar_other);
    EXPECT_EQ(attr_at(1, 13), colour_bar);
    EXPECT_EQ(row_span(14, 1, 11), "  11: (l11)");
    EXPECT_EQ(row_span(2, 1, 10), "   1: (l1)");
    // Down on the lower view's last row moves its rows up, not the upper's.
    run_keys({0, CTRL_END, 0, DOWN});
    EXPECT_EQ(row_span(14, 1, 11), "  12: (l12)");
    EXPECT_EQ(row_span(24, 1, 11), "  22: (l22)");
    EXPECT_EQ(row_span(12, 1, 11), "  11: (l11)");
    EXPECT_EQ(row_span(13, 1, 8), "  22:1  ");
    run_keys({0, UP, 0, CTRL_HOME, 0, UP});
    EXPECT_EQ(row_span(14, 1, 11), "  11: (l11)");
    // A block marked in the lower view shows in the upper one too.
    run_keys({ctrl('K'), 'b', 0, DOWN, ctrl('K'), 'k'});
    EXPECT_EQ(attr_at(7, 14), colour_block);
    run_keys({ctrl('O'), 'o', 0, CTRL_PGDN});
    run_keys({ctrl('O'), 'o'});
    // Ctrl-O 1: the view with the keys stays, on the whole window.
    run_keys({ctrl('O'), '1'});
    EXPECT_EQ(ed.view_count, 1);
    EXPECT_EQ(ed.current, 1);
    EXPECT_EQ(cur_view().top, 1);
    EXPECT_EQ(cur_view().text_rows, 23);
    EXPECT_EQ(row_span(2, 1, 11), "  11: (l11)");
    EXPECT_EQ(attr_at(7, 2), colour_block);
    EXPECT_EQ(row_span(13, 1, 11), "  22: (l22)");
    EXPECT_EQ(attr_at(1, 1), colour_bar);
    // Ctrl-O O with one view does nothing.
    run_keys({ctrl('O'), 'o'});
    EXPECT_EQ(ed.current, 1);
}

TEST_F(Views, EachViewHasItsOwnFilters) {
    open_text("; note\n(a)\n; more\n(b)\n");
    split();
    run_keys({0, F7}); // COM in the upper view only
    EXPECT_EQ(row_span(2, 1, 12), "   1:       ");
    EXPECT_EQ(row_span(14, 1, 12), "   1: ; note");
    EXPECT_EQ(row_span(25, 58, 3), "COM");
    // The upper view's filter refuses a line-structure edit there; the
    // lower view, without it, takes one.
    run_keys({ENTER});
    EXPECT_EQ(document_text(), "; note\n(a)\n; more\n(b)");
    run_keys({ctrl('O'), 'o'});
    EXPECT_EQ(row_span(25, 58, 3), "   ");
    EXPECT_EQ(row_span(25, 30, 14), "Editing: FULL ");
    run_keys({ENTER});
    EXPECT_EQ(document_text(), "\n; note\n(a)\n; more\n(b)");
    // The upper view's top line moved down with its text.
    EXPECT_EQ(row_span(2, 1, 5), "   2:");
    EXPECT_EQ(row_span(3, 1, 12), "   3: (a)   ");
}

TEST_F(Views, BelowTheSizeForTwoOnlyTheCurrentViewShows) {
    open_text(numbered(100));
    split();
    run_keys({ctrl('O'), 'o', 0, PGDN});
    // Ten rows above the mode line still hold two views of five.
    console::push_resize(80, 11);
    run_keys({});
    EXPECT_EQ(cur_view().top, 6);
    EXPECT_EQ(cur_view().text_rows, 4);
    EXPECT_EQ(row_span(11, 50, 7), "Hidden:");
    // Below that, the view with the keys alone, on every row.
    console::push_resize(80, 10);
    run_keys({});
    EXPECT_EQ(cur_view().top, 1);
    EXPECT_EQ(cur_view().text_rows, 8);
    EXPECT_EQ(attr_at(1, 1), colour_bar);
    EXPECT_EQ(row_span(2, 1, 11), "  11: (l11)");
    // Edits while the other view is away still move its places.
    run_keys({ctrl('Q'), 'r', ENTER});
    EXPECT_EQ(cursor_line_of(cur_editor().views[0]), 2);
    console::push_resize(80, 25);
    run_keys({});
    EXPECT_EQ(cur_editor().views[0].text_rows, 11);
    // Its top line and cursor moved down with the text of line 1.
    EXPECT_EQ(row_span(2, 1, 10), "   2: (l1)");
    EXPECT_EQ(row_span(13, 1, 8), "   2:1  ");
    EXPECT_EQ(attr_at(1, 13), colour_bar);
    EXPECT_EQ(attr_at(1, 1), colour_bar_other);
}

TEST_F(Views, TheMouseClicksIntoAViewAndTheWheelScrollsTheOneUnderIt) {
    open_text(numbered(100));
    split();
    auto mouse = [](MouseKind kind, int x, int y) {
        console::push_mouse(MouseEvent{kind, 0, x, y});
        run_keys({});
    };
    // A click in the lower view's text: it gets the keys, the cursor goes there.
    mouse(MouseKind::press, 6 + 3, 16);
    mouse(MouseKind::release, 6 + 3, 16);
    Editor& ed = cur_editor();
    EXPECT_EQ(ed.current, 1);
    EXPECT_EQ(cursor_line_of(ed.views[1]), 3);
    EXPECT_EQ(ed.views[1].cursor.index, 2);
    EXPECT_EQ(console::cursor_row(), 16);
    EXPECT_EQ(attr_at(1, 13), colour_bar);
    // A drag begun there stays there: over the upper view it marks nothing more.
    mouse(MouseKind::press, 6 + 1, 15);
    mouse(MouseKind::drag, 6 + 1, 5);
    mouse(MouseKind::release, 6 + 1, 5);
    EXPECT_EQ(ed.current, 1);
    EXPECT_EQ(cursor_line_of(ed.views[1]), 2);
    // The wheel over the upper view scrolls it, not the one with the keys.
    console::push_mouse(MouseEvent{MouseKind::wheel_down, 0, 10, 5});
    run_keys({});
    EXPECT_EQ(ed.current, 1);
    EXPECT_EQ(ed.views[0].row_number[0], 4);
    EXPECT_EQ(row_span(2, 1, 10), "   4: (l4)");
    EXPECT_EQ(ed.views[1].row_number[0], 1);
    EXPECT_EQ(console::cursor_row(), 15);
}

// Alt-F5 draws both views again; F3 opens a document in the view with the
// keys alone, and a view whose document is closed shows the next one. (A
// short test name: F3 takes a path of at most 63 characters.)
TEST_F(Views, F3AltF5) {
    const std::string other = write_temp("other.lsp", "(other)\n");
    open_text(numbered(100));
    split();
    run_keys({ctrl('O'), 'o', 0, PGDN, 0, ALT_F5});
    EXPECT_EQ(attr_at(7, 2), colour_text);
    EXPECT_EQ(attr_at(7, 14), colour_text);
    run_keys({0, ALT_F5, ctrl('O'), 'o'});
    EXPECT_NE(attr_at(7, 14), colour_text);
    console::push_keys({0, F3});
    console::push_text(other);
    run_keys({ENTER});
    EXPECT_EQ(row_span(2, 1, 13), "   1: (other)");
    EXPECT_EQ(row_span(14, 1, 11), "  11: (l11)");
    EXPECT_NE(row(1).find("other.lsp"), std::string::npos);
    EXPECT_EQ(row(13).find("other.lsp"), std::string::npos);
    // Typing in the other document leaves the lower view alone.
    run_text("q");
    EXPECT_EQ(row_span(14, 1, 11), "  11: (l11)");
    // Both views on the new document, closed from the lower one: both show
    // the first document again.
    constexpr int alt_n = 49;
    run_keys({ctrl('U'), ctrl('O'), 'o', 0, alt_n});
    EXPECT_EQ(row_span(14, 1, 13), "   1: (other)");
    run_keys({ctrl('K'), 'q'});
    EXPECT_EQ(cur_editor().docs.size(), 1U);
    EXPECT_EQ(row_span(2, 1, 10), "   1: (l1)");
    EXPECT_EQ(row_span(14, 1, 11), "  11: (l11)");
    run_text("w");
    EXPECT_EQ(row_span(14, 1, 12), "  11: w(l11)");
    EXPECT_EQ(row_span(2, 1, 11), "   1: (l1) ");
}

// The file loaded again under both views (F3 on its own name after another
// program changed it): the other view shows it from line 1.
TEST_F(Views, Reload) {
    open_text(numbered(100));
    split();
    run_keys({ctrl('O'), 'o', 0, PGDN, ctrl('O'), 'o'});
    write_temp("doc.lsp", "(new)\n");
    console::push_keys({0, F3});
    console::push_text(temp_path("doc.lsp"));
    run_keys({ENTER});
    ASSERT_EQ(cur_store().line_count, 1);
    EXPECT_EQ(row_span(2, 1, 11), "   1: (new)");
    EXPECT_EQ(row_span(14, 1, 11), "   1: (new)");
    EXPECT_EQ(row_span(15, 1, 6), "      ");
    EXPECT_EQ(row_span(13, 1, 8), "   1:1  ");
}

} // namespace
