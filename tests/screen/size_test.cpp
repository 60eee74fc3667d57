// The editor at other screen sizes: the row table, paging, the column limit,
// the bars, and resizing while editing and while a prompt is up.
#include "screen/cursor.h"
#include "screen/rows.h"
#include "screen/view.h"
#include "shell/loop.h"
#include "shell/message.h"
#include "store/lines.h"
#include "support/editor.h"

using namespace testing_support;

namespace {

std::string numbered(int n) {
    std::string doc;
    for (int i = 1; i <= n; i++)
        doc += "(l" + std::to_string(i) + ") " + std::string(300, 'x') + "\n";
    return doc;
}

struct Size {
    int w, h;
};

class Sizes : public ::testing::TestWithParam<Size> {
  protected:
    void SetUp() override {
        reset(GetParam().w, GetParam().h);
        console::con.resize_hook = redraw_after_resize;
    }
    void TearDown() override { console::con.resize_hook = nullptr; }
};

TEST_P(Sizes, WindowPagingColumnLimitAndBarsFollowTheScreen) {
    const int w = GetParam().w, h = GetParam().h;
    open_text(numbered(500));
    EXPECT_EQ(cur_view().text_rows, h - 2);
    EXPECT_EQ(cur_view().right_edge, w);
    EXPECT_EQ(cur_view().rows_shown, h - 2);
    // Text fills the rows up to the right edge; the bars span the width.
    EXPECT_EQ(row_span(2, 1, 6), "   1: ");
    EXPECT_EQ(ch_at(w - 1, 2), 'x');
    EXPECT_EQ(ch_at(w, 2), marker_right);
    for (int x = 1; x <= w; x++) {
        EXPECT_EQ(attr_at(x, 1), 0x17) << "status column " << x;
        EXPECT_EQ(attr_at(x, h), 0x17) << "mode column " << x;
    }
    if (w >= 80) {
        EXPECT_EQ(row_span(h, 30, 14), "Editing: FULL ");
    }
    // A page is one row less than the window (at least one line).
    run_keys({0, PGDN});
    EXPECT_EQ(top_number(), 1 + std::max(cur_view().text_rows - 1, 1));
    // The cursor goes on past the last column; the window follows it.
    for (int i = 0; i < w + 5; i++)
        console::push_keys({0, RIGHT});
    run_keys({});
    EXPECT_EQ(cur_view().cursor.col, w + 6);
    EXPECT_GT(console::wherex(), cur_view().gutter + 1);
    EXPECT_LT(console::wherex(), w);
    // Down off the bottom row scrolls by one line.
    run_keys({0, CTRL_END, 0, DOWN});
    EXPECT_EQ(cur_view().cursor.row, cur_view().rows_shown);
    EXPECT_EQ(bottom_number(), top_number() + cur_view().text_rows - 1);
    check_list();
}

INSTANTIATE_TEST_SUITE_P(Screen, Sizes,
                         ::testing::Values(Size{80, 24}, Size{120, 40}, Size{200, 60}, Size{20, 5}),
                         [](const ::testing::TestParamInfo<Size>& p) {
                             return std::to_string(p.param.w) + "x" + std::to_string(p.param.h);
                         });

// As wide as the console gets: text, bars and the message line reach the
// last column.
TEST(WidestScreen, TextBarsAndMessagesReachTheLastColumn) {
    const int w = console::max_cols, h = 6;
    reset(w, h);
    open_text(std::string(w + 50, 'x') + "\n");
    ASSERT_EQ(cur_view().right_edge, w);
    EXPECT_EQ(ch_at(w - 1, 2), 'x');
    EXPECT_EQ(ch_at(w, 2), marker_right);
    EXPECT_EQ(attr_at(w, 1), 0x17);
    EXPECT_EQ(attr_at(w, h), 0x17);
    console::push_keys({ctrl('Q'), 'g'});
    try {
        run_keys({});
    } catch (const console::KeysExhausted&) {
    }
    EXPECT_EQ(row_span(h, 1, 13), " Goto line # ");
    EXPECT_EQ(attr_at(w - 1, h), 0x17);
}

class Resize : public ::testing::Test {
  protected:
    void SetUp() override {
        reset();
        console::con.resize_hook = redraw_after_resize;
    }
    void TearDown() override { console::con.resize_hook = nullptr; }
};

TEST_F(Resize, WhileEditingKeepsTheTopLineAndTheCursorsLine) {
    open_text(numbered(100));
    run_keys({0, PGDN, 0, DOWN, 0, DOWN, 0, RIGHT});
    ASSERT_EQ(top_number(), 23);
    ASSERT_EQ(cursor_number(), 25);
    console::push_resize(120, 40);
    run_keys({});
    EXPECT_EQ(top_number(), 23);
    EXPECT_EQ(cur_view().rows_shown, 38);
    EXPECT_EQ(cursor_number(), 25);
    EXPECT_EQ(cur_view().cursor.col, 2);
    EXPECT_EQ(row_span(40, 50, 7), "Hidden:");
    EXPECT_EQ(row_span(1, 1, 8), "  25:2  ");
    EXPECT_EQ(row_span(2, 1, 6), "  23: ");
    // Shrinking below the cursor's line puts the cursor on the nearest row.
    run_keys({0, CTRL_END});
    ASSERT_EQ(cursor_number(), 60);
    console::push_resize(80, 10);
    run_keys({});
    EXPECT_EQ(top_number(), 23);
    EXPECT_EQ(cur_view().rows_shown, 8);
    EXPECT_EQ(cur_view().cursor.row, 8);
    EXPECT_EQ(cursor_number(), 30);
    EXPECT_EQ(row_span(10, 30, 14), "Editing: FULL ");
    // Back at 80x25 the screen is as it would have been drawn there.
    console::push_resize(80, 25);
    run_keys({});
    std::vector<console::Cell> resized = console::con.cells;
    build_rows(23);
    redraw_rows();
    place_cursor();
    EXPECT_EQ(console::con.cells, resized);
}

TEST_F(Resize, WhileANoticeOrAQuestionIsUpDrawsItAgain) {
    open_text(numbered(100));
    // A notice: drawn again on the new last row, still waiting for its key.
    console::push_resize(100, 30);
    console::push_keys({'x'});
    EXPECT_EQ(show_message(" Something happened.  Press any key... "), 'x');
    EXPECT_EQ(row_span(30, 50, 7), "Hidden:");
    console::push_resize(90, 28);
    try {
        show_message(" Something happened.  Press any key... ");
    } catch (const console::KeysExhausted&) {
    }
    EXPECT_EQ(row_span(28, 1, 40), " Something happened.  Press any key...  ");
    EXPECT_EQ(attr_at(90, 28), 0x17);
    // A question across a resize: the bells ring once, the answer is taken.
    reset();
    console::con.resize_hook = redraw_after_resize;
    open_text(numbered(100));
    run_keys({'a', ESC});
    EXPECT_EQ(console::con.bells_rung, 2);
    console::push_resize(120, 40);
    try {
        run_keys({});
    } catch (const console::KeysExhausted&) {
    }
    EXPECT_EQ(row_span(40, 1, 17), " File not saved. ");
    EXPECT_EQ(console::con.bells_rung, 2);
    // The same script answered after the resize: back to editing.
    reset();
    console::con.resize_hook = redraw_after_resize;
    open_text(numbered(100));
    console::push_keys({'a', ESC});
    console::push_resize(120, 40);
    run_keys({'r'});
    EXPECT_EQ(row_span(40, 30, 14), "Editing: FULL ");
    EXPECT_EQ(row_span(40, 50, 7), "Hidden:");
    EXPECT_EQ(row_span(2, 1, 7), "   1: a");
    EXPECT_EQ(cur_store().saved, 0);
}

TEST_F(Resize, WhileAPromptIsUpDrawsThePromptAndTheReplyAgain) {
    open_text(numbered(100));
    console::push_keys({ctrl('Q'), 'g', '4'});
    console::push_resize(100, 30);
    console::push_keys({'2'});
    try {
        run_keys({});
    } catch (const console::KeysExhausted&) {
    }
    // The prompt is still up, on the new last row, with the reply so far.
    EXPECT_EQ(row_span(30, 1, 16), " Goto line # 42 ");
    EXPECT_EQ(attr_at(14, 30), 0x17);
    // The same script finished with Enter: the reply typed across the resize.
    reset();
    open_text(numbered(100));
    console::push_keys({ctrl('Q'), 'g', '4'});
    console::push_resize(100, 30);
    run_keys({'2', ENTER});
    EXPECT_EQ(top_number(), 42);
    EXPECT_EQ(row_span(30, 50, 7), "Hidden:");
}

} // namespace
