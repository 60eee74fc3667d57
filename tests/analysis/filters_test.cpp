/*
 * Checks which lines the COM and MAT filters leave on view, and that the toggles keep full_edit in
 * step. The first test sets filters and line flags by hand and needs no document; the second works
 * the toggles on an open one.
 */
#include "analysis/filters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/status.h"
#include "screen/view_filters.h"
#include "store/lines.h"
#include "support/editor.h"

namespace {

// The rows amount to this: COM hides a line with no_code, even one that moves; MAT hides a line
// that has code and does not move. With both on, only code that moves stays.
TEST(Filters, LineVisible) {
    struct Row {
        int com, mat, no_code, moves, visible;
    };
    const std::vector<Row> rows = {
        {0, 0, 1, 0, 1}, {0, 0, 0, 0, 1}, {1, 0, 1, 0, 0}, {1, 0, 1, 1, 0},
        {1, 0, 0, 0, 1}, {0, 1, 0, 0, 0}, {0, 1, 0, 1, 1}, {0, 1, 1, 0, 1},
        {1, 1, 0, 0, 0}, {1, 1, 1, 0, 0}, {1, 1, 0, 1, 1},
    };
    for (const Row& r : rows) {
        // Clears the COMPRESS setting left by the row before.
        cur_filters() = Filters{};
        cur_filters().hide_comments = r.com;
        cur_filters().hide_matched = r.mat;
        Line line;
        line.no_code = static_cast<uint8_t>(r.no_code);
        line.moves = static_cast<uint8_t>(r.moves);
        EXPECT_EQ(line_visible(&line), r.visible)
            << "COM " << r.com << " MAT " << r.mat << " no_code " << r.no_code << " moves "
            << r.moves;
        cur_filters().compress = 1;
        EXPECT_EQ(line_visible(&line), r.visible) << "COMPRESS changes nothing";
    }
    EXPECT_EQ(line_visible(nullptr), 0);
    cur_filters() = Filters{};
}

// The toggles keep full_edit equal to "neither COM nor MAT is on".
TEST(Filters, TogglesKeepFullEdit) {
    testing_support::reset();
    testing_support::open_text("(a\n b)\n");
    toggle_com();
    EXPECT_EQ(cur_filters().hide_comments, 1);
    EXPECT_EQ(cur_filters().full_edit(), 0);
    toggle_mat();
    EXPECT_EQ(cur_filters().hide_matched, 1);
    EXPECT_EQ(cur_filters().full_edit(), 0);
    toggle_com(); // MAT still on
    EXPECT_EQ(cur_filters().full_edit(), 0);
    toggle_mat(); // the last one off
    EXPECT_EQ(cur_filters().full_edit(), 1);
    // COMPRESS hides no line, so full_edit stays 1.
    toggle_compress();
    EXPECT_EQ(cur_filters().compress, 1);
    EXPECT_EQ(cur_filters().full_edit(), 1);
}

} // namespace
