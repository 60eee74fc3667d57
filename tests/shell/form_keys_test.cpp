// The structural keys through the command loop: where a motion puts the
// cursor, what an edit leaves (the changed lines at their columns) and that
// Ctrl-U gives the text back, the refusals on the mode line, COM refusing
// an edit that joins lines, and balanced typing on Alt-B.
#include "screen/rows.h"
#include "screen/view.h"
#include "store/lines.h"
#include "support/editor.h"

#include <string>
#include <vector>

using namespace testing_support;

namespace {

constexpr int alt_k = 37, alt_w = 17, alt_s = 31, alt_r = 19, alt_t = 20, alt_b = 48;
constexpr int alt_slurp = 129, alt_barf = 27; // Alt-) and Alt-}
constexpr int alt_right = 157, alt_left = 155, alt_up = 152, alt_down = 160;

class FormKeys : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
};

struct MoveCase {
    int key;
    int row;
    int32_t index;
    int after_row;
    int32_t after_index;
};

TEST_F(FormKeys, MotionsPutTheCursorWhereTheFormsAre) {
    const std::vector<MoveCase> cases = {
        {alt_right, 1, 0, 2, 8}, // over the whole list
        {alt_right, 1, 7, 1, 8}, // over a symbol
        {alt_right, 2, 7, 2, 8}, // out past the closer
        {alt_left, 1, 10, 1, 9}, // back over a symbol
        {alt_left, 2, 2, 1, 9},  // back across the line break
        {alt_up, 2, 4, 2, 2},    // onto the enclosing opener
        {alt_down, 1, 1, 1, 10}, // into the next list
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + " at " + std::to_string(c.index));
        reset();
        open_text("(defun f (x)\n  (g x))\n", "a.el");
        cursor_at(c.row, c.index);
        run_keys({0, c.key});
        EXPECT_EQ(cur_view().cursor.row, c.after_row);
        EXPECT_EQ(cur_view().cursor.index, c.after_index);
    }
}

TEST_F(FormKeys, AMotionWithNowhereToGoSaysWhy) {
    open_text("(a b)\n", "a.el");
    cursor_at(1, 5);
    run_keys({0, alt_right});
    EXPECT_EQ(cur_view().cursor.index, 5);
    EXPECT_NE(cur_screen().notice, "");
}

struct EditCase {
    const char* name;
    int key;
    const char* doc;
    int row;
    int32_t index;
    const char* after;
};

TEST_F(FormKeys, EditsChangeTheFormsAndOneUndoTakesThemBack) {
    const std::vector<EditCase> cases = {
        {"kill", alt_k, "(a (b c) d)\n", 1, 3, "(a  d)"},
        {"wrap", alt_w, "(a b)\n", 1, 3, "(a (b))"},
        {"splice", alt_s, "(a (b c) d)\n", 1, 5, "(a b c d)"},
        {"raise", alt_r, "(a (b c) d)\n", 1, 6, "(a c d)"},
        {"slurp forward", alt_slurp, "(a (b) c)\n", 1, 5, "(a (b c))"},
        {"barf forward", alt_barf, "(a (b c))\n", 1, 5, "(a (b) c)"},
        {"transpose", alt_t, "(a b)\n", 1, 2, "(b a)"},
        {"the wrapped lines re-indented", alt_w, "(let ((x 1))\n  (f x\n     y))\n", 2, 2,
         "(let ((x 1))\n  ((f x\n      y)))"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        open_text(c.doc, "a.el");
        const std::string before = document_text();
        cursor_at(c.row, c.index);
        run_keys({0, c.key});
        EXPECT_EQ(document_text(), c.after);
        run_keys({ctrl('U')});
        EXPECT_EQ(document_text(), before);
    }
}

TEST_F(FormKeys, ARefusedEditLeavesTheTextAndSaysWhy) {
    open_text("a b\n", "a.el");
    cursor_at(1, 0);
    run_keys({0, alt_s});
    EXPECT_EQ(document_text(), "a b");
    EXPECT_NE(cur_screen().notice.find("list"), std::string::npos);
}

TEST_F(FormKeys, ComRefusesAnEditThatJoinsLines) {
    open_text("(a\n (b\n  c))\n", "a.el");
    run_keys({0, 65}); // F7: COM
    cursor_at(2, 1);
    run_keys({0, alt_k});
    EXPECT_EQ(document_text(), "(a\n (b\n  c))");
    EXPECT_NE(cur_screen().notice.find("COM or MAT"), std::string::npos);
}

TEST_F(FormKeys, BalancedTypingPairsBracketsUntilTurnedOff) {
    open_text("\n", "a.el");
    run_keys({0, alt_b, '(', 'f', ' ', '"', 'x'});
    EXPECT_EQ(document_text(), "(f \"x\")");
    EXPECT_EQ(cur_view().cursor.index, 5);
    run_keys({'"', ')'});
    EXPECT_EQ(cur_view().cursor.index, 7);
    run_keys({0, alt_b, '('});
    EXPECT_EQ(document_text(), "(f \"x\")(");
}

TEST_F(FormKeys, InStringsAndCommentsBalancedKeysTypeAsUsual) {
    open_text("(f \"a\") ; b\n", "a.el");
    run_keys({0, alt_b});
    cursor_at(1, 4);
    run_keys({'('});
    EXPECT_EQ(document_text(), "(f \"(a\") ; b");
    run_keys({8});
    EXPECT_EQ(document_text(), "(f \"a\") ; b");
    cursor_at(1, 10);
    run_keys({'[', '"'});
    EXPECT_EQ(document_text(), "(f \"a\") ; [\"b");
}

TEST_F(FormKeys, BalancedBackspaceDeletesAnEmptyPairWhole) {
    open_text("(a )\n", "a.el");
    run_keys({0, alt_b});
    cursor_at(1, 3);
    run_keys({'[', 8});
    EXPECT_EQ(document_text(), "(a )");
    cursor_at(1, 4);
    run_keys({8}); // steps over the closer
    EXPECT_EQ(document_text(), "(a )");
    EXPECT_EQ(cur_view().cursor.index, 3);
}

} // namespace
