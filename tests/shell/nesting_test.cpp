// The nesting while editing: live colours in the dialects, the highlighted
// pair, Ctrl-Q [ ] and Ctrl-Q P, the syntax on the mode line.
#include "analysis/filters.h"
#include "analysis/lexer.h"
#include "analysis/syntax.h"
#include "console/console.h"
#include "screen/cursor.h"
#include "screen/partner.h"
#include "screen/rows.h"
#include "screen/view.h"
#include "shell/editor.h"
#include "shell/find.h"
#include "shell/loop.h"
#include "shell/nesting.h"
#include "store/lines.h"
#include "support/editor.h"

#include "support/codes.h"
#include <cstring>
#include <unistd.h>

using namespace testing_support;

namespace {

constexpr unsigned char YELLOW = 14, STRING = 0x07, COMMENT = 0x08, BLINK = 0x8F;

class Nesting : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
};

TEST_F(Nesting, TypingAndDeletingRecolourTheWindowAtOnce) {
    struct Case {
        const char* what;
        const char* leaf;
        const char* text;
        int32_t at;          // where the opening text is typed on line 1
        const char* typed;   // it changes what follows
        unsigned char below; // colour of line 2's first bracket meanwhile
    };
    const Case cases[] = {
        {"a quote", "doc.el", "(a b)\n(c d)\n", 1, "\"", STRING},
        {"a block comment", "doc.lisp", "(a b)\n(c d)\n", 0, "#|", COMMENT},
        {"a datum comment", "doc.scm", "(a b)\n(c d)\n", 0, "#;", YELLOW},
        {"a bracket", "doc.clj", "(a b)\n(c d)\n", 1, "[", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        open_text(c.text, c.leaf);
        ASSERT_EQ(attr_at(7, 3), YELLOW);
        cursor_at(1, c.at);
        run_text(c.typed);
        EXPECT_EQ(attr_at(7, 3), c.below) << "line 2 right after the key";
        for (std::size_t i = 0; i < std::strlen(c.typed); i++)
            run_keys({BACKSPACE});
        EXPECT_EQ(attr_at(7, 3), YELLOW) << "line 2 once the text is back";
        EXPECT_EQ(document_text(), std::string(c.text, std::strlen(c.text) - 1));
    }
}

TEST_F(Nesting, AWrongBracketBlinksAndTheRestKeepsItsColours) {
    open_text("(a [b])\n(c [d])\n", "doc.clj");
    cursor_at(1, 5);
    run_keys({0, DEL, ')'}); // "(a [b))"
    EXPECT_EQ(attr_at(12, 2), BLINK);
    EXPECT_EQ(codes_of(line_at(1))[6], 1) << "the form still closes";
    EXPECT_EQ(attr_at(7, 3), YELLOW);
    EXPECT_EQ(attr_at(10, 3), 9) << "the vector on line 2 keeps depth 2";
}

TEST_F(Nesting, TheRestOfALongDocumentIsFinishedBetweenKeys) {
    std::string doc;
    for (int i = 0; i < 50000; i++)
        doc += "(f " + std::to_string(i) + ")\n";
    open_text(doc, "long.el");
    cursor_at(1, 0);
    console::push_keys({'"', 0, CTRL_PGDN});
    // While keys wait, only the window is done at once.
    dispatch_key(console::getch());
    EXPECT_EQ(codes_of(line_at(2))[0], ATTR_STRING);
    EXPECT_EQ(codes_of(line_at(50000))[0], 1) << "not yet analysed";
    run_keys({});
    EXPECT_EQ(codes_of(line_at(50000))[0], ATTR_STRING);
}

TEST_F(Nesting, ClassicSyntaxKeepsProvisionalCodesUntilF5) {
    open_text("(a b)\n(c d)\n");
    cursor_at(1, 1);
    run_text("\"");
    EXPECT_EQ(attr_at(7, 3), YELLOW);
    run_keys({0, F5});
    EXPECT_EQ(attr_at(7, 3), STRING);
}

// Deleting a line keeps, in classic syntax, the colours the lines after it
// show until F5, the first line's included, through a redraw.
TEST_F(Nesting, ClassicSyntaxKeepsTheCodesAfterADeletedLine) {
    for (int32_t number : {1, 2}) {
        SCOPED_TRACE(number);
        reset();
        open_text("(x\n(a\n(b))\n(c)\n");
        const std::vector<unsigned char> b = codes_of(line_at(3)), c = codes_of(line_at(4));
        cursor_at(number, 0);
        run_keys({ctrl('Y')});
        run_keys({0, F6, 0, F6}); // the window drawn again, nothing analysed
        EXPECT_EQ(codes_of(line_at(2)), b);
        EXPECT_EQ(codes_of(line_at(3)), c);
        run_keys({0, F5});
        EXPECT_NE(codes_of(line_at(2)), b);
    }
}

TEST_F(Nesting, VisibilityChangesOnlyAtTheToggles) {
    open_text("(a\n(b\n)\n)\n", "doc.el");
    run_keys({0, F8}); // MAT: every line changes the depth, all stay
    cursor_at(2, 2);
    run_text(")"); // "(b)" now leaves the depth alone
    EXPECT_TRUE(line_visible(line_at(2))) << "no line vanishes while it is edited";
    run_keys({0, F9});
    EXPECT_FALSE(line_visible(line_at(2)));
}

TEST_F(Nesting, ThePairUnderTheCursorIsHighlighted) {
    open_text("(a (b)\n c)\n", "doc.el");
    EXPECT_EQ(attr_at(9, 3), colour_pair) << "on a new document at once";
    run_keys({0, RIGHT});
    EXPECT_EQ(attr_at(9, 3), YELLOW);
    run_keys({0, LEFT});
    EXPECT_EQ(attr_at(7, 2), colour_pair);
    EXPECT_EQ(attr_at(9, 3), colour_pair);
    EXPECT_EQ(attr_at(10, 2), 9) << "other brackets keep their colour";
    // The rows drawn again leave the console's cursor on the cursor.
    EXPECT_EQ(console::wherey(), 1);
    EXPECT_EQ(console::wherex(), cur_view().gutter + 1);
    run_keys({0, RIGHT});
    EXPECT_EQ(attr_at(7, 2), YELLOW);
    EXPECT_EQ(attr_at(9, 3), YELLOW);
    EXPECT_EQ(cur_view().pair_marks[0].number, 0);
    EXPECT_EQ(console::wherey(), 1);
    EXPECT_EQ(console::wherex(), cur_view().gutter + 2);
}

TEST_F(Nesting, PartnerKeysGoAcrossLines) {
    open_text("(a [b\n c]\n d)\n", "doc.el");
    run_keys({ctrl('Q'), ']'});
    EXPECT_EQ(cursor_number(), 3);
    EXPECT_EQ(cur_view().cursor.index, 2);
    run_keys({ctrl('Q'), '['});
    EXPECT_EQ(cursor_number(), 1);
    EXPECT_EQ(cur_view().cursor.index, 0);
    cursor_at(2, 2);
    run_keys({ctrl('Q'), '['});
    EXPECT_EQ(cursor_number(), 1);
    EXPECT_EQ(cur_view().cursor.index, 3);
    cursor_at(1, 1); // no bracket: nothing happens
    run_keys({ctrl('Q'), ']'});
    EXPECT_EQ(cursor_number(), 1);
    EXPECT_EQ(cur_view().cursor.index, 1);
}

// A line of hundreds of kilobytes is lexed only as far as a key needs: the
// partner far along it is found all the same, across forms of the same
// level after it, and the first row shows the colours of the whole line.
TEST_F(Nesting, PartnersAndColoursInALongLine) {
    for (const char* leaf : {"doc.el", "doc.lsp"}) {
        SCOPED_TRACE(leaf);
        reset();
        std::string line = "(a \"s t\" ";
        while (line.size() < 300000)
            line += "(b [c]) ";
        const auto close = static_cast<int32_t>(line.size());
        line += ") (d) ; e\n(f)\n";
        open_text(line.c_str(), leaf);
        EXPECT_EQ(attr_at(10, 2), STRING);
        EXPECT_EQ(attr_at(14, 2), STRING);
        const unsigned char inner = attr_at(16, 2);
        EXPECT_NE(inner, STRING);
        run_keys({ctrl('Q'), ']'});
        EXPECT_EQ(cursor_number(), 1);
        EXPECT_EQ(cur_view().cursor.index, close);
        run_keys({ctrl('Q'), '['});
        EXPECT_EQ(cur_view().cursor.index, 0);
        run_keys({'x', 8}); // typed and taken back: the colours stay
        EXPECT_EQ(attr_at(14, 2), STRING);
        EXPECT_EQ(attr_at(16, 2), inner);
        // Near the closer, far along the line, the window shows its colours
        // and the pair, each lexed from a point kept before them.
        cursor_at(1, close);
        run_keys({'y', 8});
        EXPECT_EQ(cur_view().pair_marks[1].index, 0);
    }
}

TEST_F(Nesting, APartnerOnAHiddenLineIsReachedAsASearchResultIs) {
    // Line 2 closes one level and opens another: MAT hides it.
    for (int squeeze : {0, 1}) {
        SCOPED_TRACE(squeeze ? "COMPRESS" : "rows kept");
        reset();
        open_text("(a\n) (b\n c)\n(d)\n", "doc.el");
        run_keys({0, F8});
        if (squeeze) run_keys({0, F9});
        ASSERT_FALSE(line_visible(line_at(2)));
        run_keys({ctrl('Q'), ']'});
        if (squeeze) {
            EXPECT_EQ(cursor_number(), 3) << "the next visible line's row";
            EXPECT_EQ(cur_shell().rowless_match.at.number, 2);
        } else {
            EXPECT_EQ(cursor_number(), 2);
            EXPECT_EQ(cur_view().cursor.index, 0);
        }
    }
}

// The cursor stays at its text column after an edit of a line the filter
// hides, whose row shows only its number.
TEST_F(Nesting, AnEditOnAHiddenLineLeavesTheCursorInItsText) {
    for (const char* leaf : {"doc.el", "doc.lsp"}) {
        SCOPED_TRACE(leaf);
        reset();
        open_text("(a\n) x (b\n c)\n(d)\n", leaf); // line 2 leaves the depth as it was
        run_keys({0, F8});
        ASSERT_FALSE(line_visible(line_at(2)));
        cursor_at(2, 3);
        run_keys({BACKSPACE});
        ASSERT_FALSE(line_visible(line_at(2)));
        EXPECT_EQ(console::cursor_column(), cur_view().gutter + cur_view().cursor.col);
        EXPECT_EQ(console::cursor_row(), cur_view().cursor.row + 1);
    }
}

TEST_F(Nesting, CtrlQPGoesToTheFirstProblemAndNamesIt) {
    struct Case {
        const char* leaf;
        const char* text;
        int32_t number, index;
        const char* note;
    };
    const Case cases[] = {
        {"a.el", "(defun f ()\n  (g (h))\n(defun k () 1)\n", 1, 0, "'(' is not closed"},
        {"a.el", "(a)\n  (b c))\n(d))\n", 2, 7, "surplus closer ')'"},
        {"a.clj", "(a\n [b)\n c]\n", 2, 3, "wrong closer ')' for '['"},
        {"a.lsp", "(a ?\\()\n", 1, 0, "'(' is not closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        reset();
        open_text(c.text, c.leaf);
        cursor_at(1, 1);
        run_keys({ctrl('Q'), 'p'});
        EXPECT_EQ(cursor_number(), c.number);
        EXPECT_EQ(cur_view().cursor.index, c.index);
        EXPECT_EQ(row_span(25, 2, 27).substr(0, std::strlen(c.note)), c.note);
        run_keys({0, LEFT});
        EXPECT_EQ(row_span(25, 2, 8), "Syntax: ") << "the note goes at the next key";
    }
}

TEST_F(Nesting, CtrlQPPressedAgainGoesToTheNextProblem) {
    open_text("(a))\n(b\n  [c)\n(d)\n", "t.el");
    cursor_at(4, 1);
    const struct {
        int32_t number, index;
        const char* note;
    } presses[] = {
        {1, 3, "surplus closer ')'"},
        {2, 0, "'(' is not closed"},
        {3, 4, "wrong closer ')' for '['"},
        {1, 3, "surplus closer ')'"}, // after the last, the first again
        {2, 0, "'(' is not closed"},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.note);
        run_keys({ctrl('Q'), 'p'});
        EXPECT_EQ(cursor_number(), p.number);
        EXPECT_EQ(cur_view().cursor.index, p.index);
        EXPECT_EQ(row_span(25, 2, 27).substr(0, std::strlen(p.note)), p.note);
    }
    // Another key in between: the first problem again.
    run_keys({0, RIGHT, ctrl('Q'), 'p'});
    EXPECT_EQ(cursor_number(), 1);
    EXPECT_EQ(cur_view().cursor.index, 3);
}

TEST_F(Nesting, CtrlQPOnABalancedDocumentSaysSo) {
    open_text("(a ?\\( [b])\n", "doc.el");
    Stopped s = stop_when_keys_run_out({}, [] { goto_problem(); });
    ASSERT_TRUE(s.ran_out);
    EXPECT_EQ(s.rows[24].substr(0, 51), " Nesting is balanced.  Press any key to continue...");
}

TEST_F(Nesting, TheModeLineShowsTheSyntax) {
    open_text("(a)\n", "doc.scm");
    EXPECT_EQ(row_span(25, 2, 14), "Syntax: Scheme");
    // A name no syntax knows: the first line says it.
    reset();
    open_text("#!/usr/bin/env sbcl --script\n(a)\n", "run");
    EXPECT_EQ(row_span(25, 2, 19), "Syntax: Common Lisp");
    reset();
    cur_editor().forced_syntax = syntax_clojure;
    open_text("(a)\n", "doc.scm");
    EXPECT_EQ(cur_analysis().syntax, syntax_clojure);
    EXPECT_EQ(row_span(25, 2, 15), "Syntax: Clojure");
    // F3 takes the syntax of the file it opens.
    // (From the test's directory, so the name fits the prompt.)
    write_temp("other.lisp", "(b)\n");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(temp_path("").c_str()), 0);
    console::push_keys({0, F3});
    console::push_text("other.lisp");
    run_keys({ENTER});
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(cur_analysis().syntax, syntax_cl);
    EXPECT_EQ(row_span(25, 2, 19), "Syntax: Common Lisp");
    write_temp("other", ";; -*- mode: clojure -*-\n{:a 1}\n");
    ASSERT_EQ(chdir(temp_path("").c_str()), 0);
    console::push_keys({0, F3});
    console::push_text("other");
    run_keys({ENTER});
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(row_span(25, 2, 15), "Syntax: Clojure");
}

} // namespace
