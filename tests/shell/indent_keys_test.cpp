// The indentation keys on the in-memory console: Tab, Enter, Alt-Q and
// Ctrl-K I in each dialect, the cursor after them, lines in strings left
// alone, each undone by one Ctrl-U, COM and MAT on, the classic syntax's
// own Tab and Enter, and an edit that runs out of memory.
#include "screen/rows.h"
#include "screen/view.h"
#include "store/alloc.h"
#include "store/lines.h"
#include "support/editor.h"

#include <string>
#include <vector>

using namespace testing_support;

namespace {

constexpr int alt_q = 16;

class IndentKeys : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
};

struct KeyCase {
    const char* name;
    const char* leaf; // its extension gives the syntax
    const char* doc;
    int row; // the cursor's row and index before the key
    int32_t index;
    const char* after; // the document after the key
    int after_row;     // and the cursor's
    int32_t after_index;
};

// Runs the key on each case, checks the text and the cursor, and that one
// Ctrl-U gives the text back.
void check_key(const std::vector<KeyCase>& cases, std::initializer_list<int> key) {
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        open_text(c.doc, c.leaf);
        const std::string before = document_text();
        cursor_at(c.row, c.index);
        run_keys(key);
        EXPECT_EQ(document_text(), c.after);
        EXPECT_EQ(cur_view().cursor.row, c.after_row);
        EXPECT_EQ(cur_view().cursor.index, c.after_index);
        run_keys({ctrl('U')});
        EXPECT_EQ(document_text(), before);
    }
}

TEST_F(IndentKeys, TabPutsTheLineAtItsColumn) {
    check_key(
        {
            {"a binding under the one above", "a.el", "  (let ((x 1)\n(y 2))\n", 2, 0,
             "  (let ((x 1)\n        (y 2))", 2, 8},
            {"from the indentation to the first non-blank", "a.el", "(defun f ()\n      (g))\n", 2,
             3, "(defun f ()\n  (g))", 2, 2},
            {"in the text the cursor keeps its place", "a.el", "(defun f ()\n      (goo))\n", 2, 8,
             "(defun f ()\n  (goo))", 2, 4},
            {"at its column the cursor goes to the first non-blank", "a.el",
             "(defun f ()\n  (g))\n", 2, 0, "(defun f ()\n  (g))", 2, 2},
            {"an empty line: the cursor at the body's column", "a.el", "(defun f ()\n\n  x)\n", 2,
             0, "(defun f ()\n\n  x)", 2, 2},
            {"a blank line keeps no blanks", "a.el", "(when x\n         \n  y)\n", 2, 9,
             "(when x\n\n  y)", 2, 2},
            {"a tab read at the display's width", "a.el", "(progn\n\t(g))\n", 2, 1,
             "(progn\n  (g))", 2, 2},
            {"a tab already at its column is kept", "a.el", "(foobar x\n\ty)\n", 2, 0,
             "(foobar x\n\ty)", 2, 1},
            {"a macro's &body", "a.lisp", "(defmacro m (a &body b)\n`(progn ,@b))\n", 2, 0,
             "(defmacro m (a &body b)\n  `(progn ,@b))", 2, 2},
            {"Scheme's define", "a.scm", "(define (f x)\n(g x))\n", 2, 0, "(define (f x)\n  (g x))",
             2, 2},
            {"a Clojure vector", "a.clj", "(let [a 1\nb 2]\n  a)\n", 2, 0,
             "(let [a 1\n      b 2]\n  a)", 2, 6},
            {"after a top-level form", "a.el", "(a)\n   (b)\n", 2, 0, "(a)\n(b)", 2, 0},
        },
        {TAB});
}

TEST_F(IndentKeys, TabLeavesLinesInStringsAndClassicTabAlone) {
    // A line inside a string keeps its bytes, and Tab aligns as it always
    // did: nothing on a character, under the next item beyond the end.
    for (const char* leaf : {"a.el", "a.lsp"}) {
        SCOPED_TRACE(leaf);
        reset();
        const char* doc = "(defun foo (x)\n  \"doc with words\n  m\")";
        open_text(doc, leaf);
        cursor_at(3, 0);
        run_keys({TAB});
        EXPECT_EQ(document_text(), doc);
        EXPECT_EQ(cur_view().cursor.index, 0);
        cursor_at(3, 5);
        run_keys({TAB});
        EXPECT_EQ(document_text(), doc);
        EXPECT_EQ(cur_view().cursor.index, 7); // under the w above
    }
    // The classic syntax never indents: Tab moves under the items above.
    reset();
    open_text("(defun foo (x)\n\n(g))\n", "a.lsp");
    cursor_at(3, 0);
    run_keys({TAB});
    EXPECT_EQ(document_text(), "(defun foo (x)\n\n(g))");
    cursor_at(2, 0);
    run_keys({TAB});
    EXPECT_EQ(cur_view().cursor.index, 7); // under the f
}

TEST_F(IndentKeys, EnterIndentsTheNewLine) {
    check_key(
        {
            {"after a tab-indented unless", "a.el", "(defun f (x)\n\t(unless x\n", 2, 10,
             "(defun f (x)\n\t(unless x\n", 3, 10},
            {"the blanks on either side of the break go", "a.el", "(let ((x 1))  (g x))\n", 1, 13,
             "(let ((x 1))\n  (g x))", 2, 2},
            {"a blank escaped by a backslash stays", "a.el", "(list ?\\ \n", 1, 9, "(list ?\\ \n",
             2, 6},
            {"beyond the end of the line", "a.lisp", "(defun f (x)\n", 1, 20, "(defun f (x)\n", 2,
             2},
            {"in the indentation", "a.scm", "(define (f)\n  (g)\n  (h))\n", 2, 1,
             "(define (f)\n\n  (g)\n  (h))", 3, 2},
            {"inside a string: the line breaks as it always did", "a.el",
             "(defun f ()\n  \"ab cd\")\n", 2, 6, "(defun f ()\n  \"ab \ncd\")", 3, 0},
            {"the classic syntax breaks as it always did", "a.lsp", "(defun f (x)  (g))\n", 1, 14,
             "(defun f (x)  \n(g))", 2, 0},
        },
        {ENTER});
}

const char* const form_doc = "(a)\n"
                             "(defun f (x)\n"
                             "      (let ((y x))\n"
                             ";; note\n"
                             "(g y)))\n"
                             "(b\n"
                             "        c)\n";

TEST_F(IndentKeys, AltQIndentsTheTopLevelFormAroundTheCursor) {
    check_key(
        {{"the form and no other", "a.el", form_doc, 3, 8,
          "(a)\n(defun f (x)\n  (let ((y x))\n    ;; note\n    (g y)))\n(b\n        c)", 3, 4},
         {"on the form's first line", "a.el", form_doc, 2, 0,
          "(a)\n(defun f (x)\n  (let ((y x))\n    ;; note\n    (g y)))\n(b\n        c)", 2, 0},
         {"on the last line", "a.el", form_doc, 7, 0,
          "(a)\n(defun f (x)\n      (let ((y x))\n;; note\n(g y)))\n(b\n c)", 7, 1}},
        {0, alt_q});
}

TEST_F(IndentKeys, CtrlKIIndentsTheLinesOfTheBlock) {
    for (int filter : {0, int{F7}, int{F8}}) {
        SCOPED_TRACE(filter);
        reset();
        open_text(form_doc, "a.el");
        if (filter != 0) run_keys({0, filter});
        // From line 3 to the start of line 5: lines 3 and 4.
        cursor_at(3, 2);
        run_keys({ctrl('K'), 'b'});
        cursor_at(5, 0);
        run_keys({ctrl('K'), 'k'});
        run_keys({ctrl('K'), 'i'});
        EXPECT_EQ(document_text(),
                  "(a)\n(defun f (x)\n  (let ((y x))\n    ;; note\n(g y)))\n(b\n        c)");
        run_keys({ctrl('U')});
        EXPECT_EQ(document_text() + "\n", form_doc);
    }
}

TEST_F(IndentKeys, TabAndAltQWorkUnderComAndMat) {
    for (int filter : {int{F7}, int{F8}}) {
        SCOPED_TRACE(filter);
        reset();
        open_text(form_doc, "a.el");
        run_keys({0, filter});
        cursor_at(3, 0);
        run_keys({TAB});
        EXPECT_EQ(line_len(line_at(3)), 14); // "  (let ((y x))"
        run_keys({ctrl('U')});
        EXPECT_EQ(document_text() + "\n", form_doc);
        cursor_at(2, 0);
        run_keys({0, alt_q});
        EXPECT_EQ(document_text(),
                  "(a)\n(defun f (x)\n  (let ((y x))\n    ;; note\n    (g y)))\n(b\n        c)");
        run_keys({ctrl('U')});
        EXPECT_EQ(document_text() + "\n", form_doc);
    }
}

TEST_F(IndentKeys, TheTextsOwnDeclarationsCount) {
    // A macro that declares one distinguished argument: its body by 2.
    open_text("(defmacro w (x &rest body)\n  (declare (indent 1))\n  `(progn ,x ,@body))\n"
              "(w a\nb)\n",
              "a.el");
    cursor_at(5, 0);
    run_keys({TAB});
    EXPECT_EQ(document_text(), "(defmacro w (x &rest body)\n  (declare (indent 1))\n"
                               "  `(progn ,x ,@body))\n(w a\n  b)");
    // A declaration made since is read again by Alt-Q.
    reset();
    open_text("(defmacro w (x &rest body)\n  (declare (indnt 1))\n  `(progn ,x ,@body))\n"
              "(w a\nb)\n",
              "a.el");
    cursor_at(5, 0);
    run_keys({TAB});
    EXPECT_EQ(cur_view().cursor.index, 3); // under the a: w is a function
    cursor_at(2, 15);
    run_text("e");
    cursor_at(5, 0);
    run_keys({0, alt_q});
    EXPECT_EQ(cur_view().cursor.index, 2);
}

TEST_F(IndentKeys, AFailedAllocationLeavesTheFormAsItWas) {
    const std::string indented =
        "(a)\n(defun f (x)\n  (let ((y x))\n    ;; note\n    (g y)))\n(b\n        c)";
    for (long n = 1; n < 100; n++) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        reset();
        open_text(form_doc, "a.el");
        cursor_at(3, 8);
        const std::string before = document_text();
        alloc_reset();
        alloc_seam.fail_at = n;
        // The key after Alt-Q answers the notice.
        console::push_keys({0, alt_q, 2});
        run_keys({});
        const bool reached = alloc_seam.calls >= n;
        alloc_reset();
        check_list();
        if (!reached) {
            EXPECT_EQ(document_text(), indented);
            break;
        }
        EXPECT_EQ(document_text(), before);
    }
}

} // namespace
