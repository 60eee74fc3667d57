// The indentation engine: each dialect's conventions on small forms, with
// the column Emacs gives each line, and what is never touched.
#include "analysis/indent.h"
#include "analysis/syntax.h"
#include "shell/indent_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
    const char* what;
    int syntax;
    const char* text;   // every line's indentation wrong or missing
    const char* wanted; // as Emacs indents it
};

const Case cases[] = {
    // ---- Emacs Lisp ----
    {"special forms by their styles", syntax_elisp,
     "(defun f (x)\n \"Doc\"\n (let ((a 1)\n (b 2))\n (if a\n b\n c)\n (when x\n (foo))\n"
     " (condition-case err\n (bar)\n (error nil))))\n",
     "(defun f (x)\n  \"Doc\"\n  (let ((a 1)\n        (b 2))\n    (if a\n        b\n      c)\n"
     "    (when x\n      (foo))\n    (condition-case err\n        (bar)\n      (error nil))))\n"},
    {"plain calls, with the first argument on the head's line and not", syntax_elisp,
     "(list 1 2\n 3)\n(list\n 1 2\n 3)\n(foo (bar\n baz) x\n y)\n",
     "(list 1 2\n      3)\n(list\n 1 2\n 3)\n(foo (bar\n      baz) x\n      y)\n"},
    {"data: quoted lists, vectors, a string or prefixed head", syntax_elisp,
     "(setq a '((a . 1)\n (b . 2)))\n(f [a b\n c])\n(\"key\" a\n b)\n('when a\n b)\n",
     "(setq a '((a . 1)\n          (b . 2)))\n(f [a b\n      c])\n(\"key\" a\n b)\n('when a\n  "
     "b)\n"},
    {"heads named def..., and an element after a line break", syntax_elisp,
     "(defvar x 1\n\"doc\")\n(default-value 'x\ny)\n(progn\n (\n  a b\n c))\n",
     "(defvar x 1\n  \"doc\")\n(default-value 'x\n  y)\n(progn\n  (\n   a b\n   c))\n"},
    {"comments: ;;; stays, ;; as code, ; at the comment column", syntax_elisp,
     ";;; Heading\n   ;;; Indented heading\n(progn\n;; two\n  ; one\n(x))\n",
     ";;; Heading\n   ;;; Indented heading\n(progn\n  ;; two\n                                     "
     "   ; "
     "one\n  (x))\n"},
    {"a string that spans lines is left as it is", syntax_elisp,
     "(defun f ()\n\"Doc string\n that spans lines\n   and keeps its own.\"\n(g))\n",
     "(defun f ()\n  \"Doc string\n that spans lines\n   and keeps its own.\"\n  (g))\n"},
    {"the file's own declare and put", syntax_elisp,
     "(defmacro my-with (var &rest body)\n(declare (indent 1))\n`(let ((,var 1)) ,@body))\n"
     "(my-with a\n(b)\n(c))\n(put 'my-form 'lisp-indent-function 2)\n(my-form a\nb\nc)\n",
     "(defmacro my-with (var &rest body)\n  (declare (indent 1))\n  `(let ((,var 1)) ,@body))\n"
     "(my-with a\n  (b)\n  (c))\n(put 'my-form 'lisp-indent-function 2)\n(my-form a\n    b\n  "
     "c)\n"},
    {"tabs in the indentation count to the next stop of 8", syntax_elisp,
     "(defun g ()\n\t(let ((yyyyyy 1)\n\t(z 2))\n\tz))\n",
     "(defun g ()\n  (let ((yyyyyy 1)\n\t(z 2))\n    z))\n"},

    // ---- Common Lisp ----
    {"defun, let, flet and cond by cl-indent's styles", syntax_cl,
     "(defun f (a b\n &optional c\n d)\n \"Doc\"\n (let ((x 1)\n (y 2))\n (flet ((g (z)\n z))\n"
     " (cond ((a) b)\n (t c)))))\n",
     "(defun f (a b\n          &optional c\n            d)\n  \"Doc\"\n  (let ((x 1)\n        (y "
     "2))\n"
     "    (flet ((g (z)\n             z))\n      (cond ((a) b)\n            (t c)))))\n"},
    {"case clauses, if and unwind-protect", syntax_cl,
     "(case x\n (1 a\n b)\n (2 c))\n(if a\n b\n c)\n(unwind-protect\n (foo)\n (bar))\n",
     "(case x\n  (1 a\n     b)\n  (2 c))\n(if a\n    b\n    c)\n(unwind-protect\n     (foo)\n  "
     "(bar))\n"},
    {"loop, extended and simple, and tagbody", syntax_cl,
     "(loop for x in y\n do (foo)\n collect x)\n(loop (foo)\n (bar))\n(tagbody\n start\n (foo)\n"
     " (go start))\n",
     "(loop for x in y\n      do (foo)\n      collect x)\n(loop (foo)\n (bar))\n(tagbody\n start\n"
     "   (foo)\n   (go start))\n"},
    {"a macro's &body, and heads named with-", syntax_cl,
     "(defmacro my-op (a b &body body)\n (list a b body))\n(my-op 1\n 2\n (three))\n"
     "(with-thing (x)\n (print x))\n",
     "(defmacro my-op (a b &body body)\n  (list a b body))\n(my-op 1\n    2\n  (three))\n"
     "(with-thing (x)\n  (print x))\n"},
    // Emacs re-indents the lines of a block comment; they are left here.
    {"quoted lists and vectors align; block comments are left", syntax_cl,
     "(setq data '(a b\n c))\n(setq v #(a b\n c))\n#|\n A block comment\n  keeps its lines.\n|#\n",
     "(setq data '(a b\n             c))\n(setq v #(a b\n          c))\n#|\n A block comment\n  "
     "keeps "
     "its lines.\n|#\n"},

    // ---- Scheme ----
    {"define, named let, do and syntax-rules", syntax_scheme,
     "(define (f x)\n (let loop ((i 0)\n (acc '()))\n (if (< i x)\n (loop (+ i 1) acc)\n acc)))\n"
     "(do ((i 0 (+ i 1)))\n ((= i 3))\n (display i))\n(syntax-rules ()\n ((_ a)\n a))\n",
     "(define (f x)\n  (let loop ((i 0)\n             (acc '()))\n    (if (< i x)\n        (loop "
     "(+ i 1) "
     "acc)\n        acc)))\n(do ((i 0 (+ i 1)))\n    ((= i 3))\n  (display i))\n(syntax-rules ()\n"
     "  ((_ a)\n   a))\n"},
    {"brackets, calls and block comments", syntax_scheme,
     "(call-with-current-continuation\n (lambda (k)\n k))\n(foo [a b\n c])\n#|\n block\n|#\n"
     "(;; x\n  a b\n c)\n",
     "(call-with-current-continuation\n (lambda (k)\n   k))\n(foo [a b\n        c])\n#|\n "
     "block\n|#\n"
     "(;; x\n a b\n   c)\n"},

    // ---- Clojure ----
    {"bodies by 2, arguments aligned or by 1, [] and {} aligned", syntax_clojure,
     "(defn f\n\"Doc\"\n[x]\n(let [a 1\nb 2]\n(if (pos? x)\na\nb)))\n(def m {:a 1\n:b 2})\n"
     "(foo bar\nbaz)\n(foo\nbar)\n; a comment as code\n",
     "(defn f\n  \"Doc\"\n  [x]\n  (let [a 1\n        b 2]\n    (if (pos? x)\n      a\n      b)))\n"
     "(def m {:a 1\n        :b 2})\n(foo bar\n     baz)\n(foo\n bar)\n; a comment as code\n"},
};

TEST(Indent, EachDialectIndentsAsEmacsDoes) {
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(syntax_word(c.syntax)) + ": " + c.what);
        EXPECT_EQ(indent_text(c.text, c.syntax, 8), c.wanted);
        // Indented text is left as it is.
        EXPECT_EQ(indent_text(c.wanted, c.syntax, 8), c.wanted);
    }
}

// Only leading blanks change: a line already at its column keeps its bytes,
// tabs included, and blank lines, a last line without a line end and CR
// line ends stay.
TEST(Indent, OnlyLeadingBlanksOfMisplacedLinesChange) {
    const std::string kept = "(defun f ()\n\t(let ((a 1)\n\t(b 2))\n  \t  a))\n  \n\n(g)";
    EXPECT_EQ(indent_text(kept, syntax_elisp, 8),
              "(defun f ()\n  (let ((a 1)\n\t(b 2))\n    a))\n  \n\n(g)");
    EXPECT_EQ(indent_text("(progn\r\n(a)\r\n    (b))\r\n", syntax_cl, 8),
              "(progn\r\n  (a)\r\n  (b))\r\n");
    // A wider tab stop reads the tabs by it.
    EXPECT_EQ(indent_text("(list 1\n\t3)\n", syntax_elisp, 4), "(list 1\n      3)\n");
    EXPECT_EQ(indent_text("(list 1\n\t\t  3)\n", syntax_elisp, 2), "(list 1\n\t\t  3)\n");
}

// One line at a time, as Tab and Enter will ask, gives the column of the
// whole pass; lines before the range keep their place.
TEST(Indent, OneLineAgreesWithTheWholePass) {
    const std::vector<std::string_view> lines = {
        "(defun f (x)", "(let ((a 1)", "(b 2))", "\"two", "  lines\"", "", "x))"};
    const IndentStyles styles(syntax_elisp, lines);
    const std::vector<int32_t> all = indent_columns(lines, styles, 8, 0, 7);
    EXPECT_EQ(all, (std::vector<int32_t>{0, 2, 8, 4, -1, -1, 4}));
    // Only the third line: the second stays at column 0.
    EXPECT_EQ(indent_column(lines, styles, 8, 2), 2 + 4);
    EXPECT_EQ(indent_column(lines, styles, 8, 4), -1);
    EXPECT_EQ(indent_text_columns(lines, syntax_elisp, 8), all);
    // The whole text lexed once gives what its styles and the pass give,
    // a macro declared below its first use included.
    for (const int syntax : {syntax_elisp, syntax_cl}) {
        const std::vector<std::string_view> used_first = {
            "(my-with x", "(body))", "(defmacro my-with (v &body b)", "(declare (indent 1))", "b)"};
        const std::vector<int32_t> once = indent_text_columns(used_first, syntax, 8);
        EXPECT_EQ(once, indent_columns(used_first, IndentStyles(syntax, used_first), 8, 0, 5));
        EXPECT_EQ(once[1], 2);
    }
}

// A long text is indented a stretch at a time: a declaration far below a
// use, one that a later one changes, and one that restates a built-in
// style give what the styles of the whole text give.
TEST(Indent, DeclarationsFarFromTheirUsesApplyToTheWholeText) {
    struct Far {
        int syntax;
        const char* use;     // a form using the names, its body on lines of their own
        const char* declare; // the declarations, far below
        const char* again;   // a later declaration that changes a style
    };
    const Far far_cases[] = {
        {syntax_elisp, "(my-with x\n(a)\n(b))\n(when-let y\n(c))\n",
         "(defmacro my-with (v &rest b)\n(declare (indent 1))\nb)\n"
         "(put 'when-let 'lisp-indent-function 1)\n",
         "(put 'my-with 'lisp-indent-function 2)\n"},
        {syntax_cl, "(MY-WITH x\n(a)\n(b))\n(with-open-file (s)\n(c))\n",
         "(defmacro my-with (v &body b)\nb)\n(defmacro with-open-file (s &body b)\nb)\n",
         "(defmacro my-with (v w &body b)\nb)\n"},
    };
    for (const Far& c : far_cases) {
        std::string filler;
        for (int i = 0; i < 4000; i++)
            filler += "(foo 1\n\"a string\n(not code\" 2)\n; (a comment\n";
        const std::string text = std::string(c.use) + filler + c.use + c.declare + filler + c.use +
                                 c.again + filler + c.use;
        std::vector<std::string_view> lines;
        for (std::size_t at = 0; at <= text.size();) {
            const std::size_t end = std::min(text.find('\n', at), text.size());
            lines.push_back(std::string_view(text).substr(at, end - at));
            at = end + 1;
        }
        const std::vector<int32_t> columns = indent_text_columns(lines, c.syntax, 8);
        EXPECT_EQ(columns, indent_columns(lines, IndentStyles(c.syntax, lines), 8, 0,
                                          static_cast<int32_t>(lines.size())))
            << c.syntax;
        // The first use is indented by the last declaration.
        EXPECT_EQ(columns[1], 4) << c.syntax;
    }
}

// A closer too many or a form left open still gives every line a column.
TEST(Indent, UnbalancedTextIsIndentedWithoutFault) {
    EXPECT_EQ(indent_text("))\n(a\n(b\n", syntax_cl, 8), "))\n(a\n (b\n");
    EXPECT_EQ(indent_text("(a))\n  (b)\n\"open\n  string", syntax_scheme, 8),
              "(a))\n(b)\n\"open\n  string");
    // Deep nesting and a level of 128.
    std::string deep(300, '(');
    deep += "\nx";
    EXPECT_EQ(indent_text(deep, syntax_elisp, 8),
              std::string(300, '(') + "\n" + std::string(300, ' ') + "x");
}

} // namespace
