/*
 * Pins down how the lexers colour brackets, strings and comments in the Lisp dialects, and how a
 * file's name or first line picks the dialect. The lexer tests set the syntax in the shared
 * analysis, open a small document, run a pass over it and read the results back from its lines.
 * That setting outlives a document, so a test that changes it puts the analysis back to its
 * defaults at the end. The tests of the choice of syntax call plain lookups and need no document.
 */
#include "analysis/analyse.h"
#include "analysis/dialect.h"
#include "analysis/doc_analysis.h"
#include "analysis/lexer.h"
#include "analysis/syntax.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "store/lines.h"
#include "support/lex_table.h"

namespace {

using namespace testing_support;

// Sets the syntax before a document is opened, since the pass takes it from the shared analysis. A
// failed expectation does not stop the loop, and the traces name the row and the line, so one run
// reports every row that is wrong.
void check_table(int syntax, const std::vector<LexCase>& cases) {
    cur_analysis().syntax = syntax;
    for (const LexCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Lives for one row, so the next row starts from a document of its own.
        Doc doc(c.lines);
        analyse_document(0);
        // Walks the expected lines, not the document's: a line without an entry in want goes
        // unchecked. Lines are numbered from 1, entries from 0.
        for (std::size_t i = 0; i < c.want.size(); i++) {
            SCOPED_TRACE("line " + std::to_string(i + 1));
            const Line* p = line_at(static_cast<int32_t>(i + 1));
            EXPECT_EQ(letters(p), c.want[i].codes);
            EXPECT_EQ(p->no_code, c.want[i].no_code);
            EXPECT_EQ(p->moves, c.want[i].moves);
        }
    }
    // Without this the table's syntax would still be set when the next test runs.
    cur_analysis() = DocAnalysis{};
}

// A code string has one letter per byte: a digit is a bracket at that level, u a bracket without a
// proper partner, s string, c comment and a dot the rest. The two numbers are no_code, 1 for a
// line of blanks and comment, and moves, 1 where the line ends at another depth than it began.
// After the surplus closer in "(a))" the depth is below zero, so the balanced "(b)" on the next
// line is u.u. A wrong closer still ends a level: in "((a] b)" the last bracket is back at level
// 1.
TEST(DialectLexer, EmacsLisp) {
    check_table(
        syntax_elisp,
        {
            {"vectors nest", {"(a [b] c)"}, {{"1..2.2..1", 0, 0}}},
            {"character literals hide delimiters",
             {"(f ?\\( ?) ?( ?\\C-x ?\\M-\\( ?\\^?)"},
             {{"1.............................1", 0, 0}}},
            {"a ? inside a symbol is no literal", {"(p foo? (x))"}, {{"1.......2.21", 0, 0}}},
            {"escaped delimiter in a symbol", {"(foo\\(bar)"}, {{"1........1", 0, 0}}},
            {"string with escapes", {"(m \"a\\\"(\")"}, {{"1..ssssss1", 0, 0}}},
            {"wrong closer closes its level", {"((a] b)"}, {{"12.u..1", 0, 0}}},
            {"surplus closer", {"(a))", "(b)"}, {{"1.1u", 0, 1}, {"u.u", 0, 0}}},
            {"tab, form feed and return are blank",
             {"\t\f\r ; c", "\t"},
             {{"....ccc", 1, 0}, {".", 1, 0}}},
            {"no block comments", {"#|(a|#"}, {{"..1...", 0, 1}}},
        });
}

// A comment ends only when its nested ones have: in "#| #| |# (x) |# (y)" the first |# closes the
// inner comment, so (x) is still comment and just (y) has levels. An open comment or bar symbol
// carries over the line end, which is why the ) in "c) d| e)" is plain and the last one closes the
// list.
TEST(DialectLexer, CommonLisp) {
    check_table(
        syntax_cl,
        {
            {"character literals",
             {"(l #\\( #\\) #\\space #\\;)"},
             {{"1.....................1", 0, 0}}},
            {"bar symbols", {"(a |b (c| d)"}, {{"1..........1", 0, 0}}},
            {"escaped delimiter in a symbol", {"(foo\\)bar)"}, {{"1........1", 0, 0}}},
            {"brackets are plain", {"[a (b]"}, {{"...1..", 0, 1}}},
            {"block comment across lines",
             {"(a #| (x", "  (y z", " |# b)"},
             {{"1..ccccc", 0, 1}, {"cccccc", 1, 0}, {"ccc..1", 0, 1}}},
            {"block comments nest", {"#| #| |# (x) |# (y)"}, {{"ccccccccccccccc.1.1", 0, 0}}},
            {"a bar symbol runs on", {"(a |b", "c) d| e)"}, {{"1....", 0, 1}, {".......1", 0, 1}}},
            {"string with a ; and a (", {"(s \"; (\")"}, {{"1..sssss1", 0, 0}}},
        });
}

// A datum comment covers its mark and the whole datum after it, and two marks in a row take two
// data: "(#; #; a b c)" leaves only c as code. Brackets inside it still count towards the depth,
// so its lines can have both no_code and moves set. What follows #! decides its reading: a guile
// header or a plain #! runs to the first !#, over line ends too, a racket or csi script line stops
// at its own end, and a directive such as #!r6rs is a token.
TEST(DialectLexer, Scheme) {
    check_table(
        syntax_scheme,
        {
            {"square brackets nest", {"(let ([x 1]) x)"}, {{"1....23...32..1", 0, 0}}},
            {"character literals and bars", {"(l #\\( |a)b| #\\])"}, {{"1...............1", 0, 0}}},
            {"datum comment", {"(a #;(b (c)) d)"}, {{"1..ccccccccc..1", 0, 0}}},
            {"datum comment of an atom", {"(a #; b c)"}, {{"1..cccc..1", 0, 0}}},
            {"two datum comments", {"(#; #; a b c)"}, {{"1ccccccccc..1", 0, 0}}},
            {"datum comment across lines",
             {"#;(define (f)", "   (g))", "(h)"},
             {{"ccccccccccccc", 1, 1}, {"ccccccc", 1, 1}, {"1.1", 0, 0}}},
            {"datum comment of a string", {"(a #;\"x)\" b)"}, {{"1..cccccc..1", 0, 0}}},
            {"datum comment cut short by a closer", {"(a #;)"}, {{"1..cc1", 0, 0}}},
            {"block comment", {"#|(|# [a]"}, {{"ccccc.1.1", 0, 0}}},
            {"wrong closer", {"(a [b) c]"}, {{"1..2.u..u", 0, 0}}},
            {"a script header is a comment up to !#",
             {"#!/usr/bin/guile \\", "-e (main) -s", "!#", "(a)"},
             {{"cccccccccccccccccc", 1, 0}, {"cccccccccccc", 1, 0}, {"cc", 1, 0}, {"1.1", 0, 0}}},
            {"#! ... !# is a comment anywhere, ended by the first !#",
             {"(a #! [( !# b #!!#)"},
             {{"1..cccccccc...cccc1", 0, 0}}},
            {"a comment from #! runs on to the line with its !#",
             {"#! (", "[x] !# (y)"},
             {{"cccc", 1, 0}, {"cccccc.1.1", 0, 0}}},
            {"reader directives are tokens",
             {"#!fold-case (a) #!r6rs", "#!eof)"},
             {{"............1.1.......", 0, 0}, {".....u", 0, 1}}},
            {"a racket script line is a comment to its end",
             {"#!/usr/bin/env racket", "(a [b])"},
             {{"ccccccccccccccccccccc", 1, 0}, {"1..2.21", 0, 0}}},
            {"so is a chicken script line",
             {"#! /usr/bin/csi -s", "(a)"},
             {{"cccccccccccccccccc", 1, 0}, {"1.1", 0, 0}}},
            {"#{ }# is a symbol", {"(a #{foo(bar}# #{ }#)"}, {{"1...................1", 0, 0}}},
            {"a #{ }# symbol runs on",
             {"#{a", "b)}# (c)", "(d)"},
             {{"...", 0, 0}, {".....1.1", 0, 0}, {"1.1", 0, 0}}},
            {"datum comment of a #{ }# symbol", {"(a #;#{b c}# d)"}, {{"1..ccccccccc..1", 0, 0}}},
        });
}

// The set in "#_#{1}" is discarded together with its own prefix, as one form. The last rows hold
// the Scheme and Common Lisp marks apart from this dialect: #|, bars, #! and #{ }# hide nothing
// here, so the brackets beside them get levels.
TEST(DialectLexer, Clojure) {
    check_table(
        syntax_clojure,
        {
            {"three kinds nest", {"{:a [1 (f)]}"}, {{"1...2..3.321", 0, 0}}},
            {"character literals", {"(str \\( \\newline \\;)"}, {{"1..................1", 0, 0}}},
            {"discard", {"(a #_(b [c]) d)"}, {{"1..ccccccccc..1", 0, 0}}},
            {"discard of a set", {"[#_#{1} 2]"}, {{"1cccccc..1", 0, 0}}},
            {"discard across lines",
             {"#_(defn f", "  [x])", "(g)"},
             {{"ccccccccc", 1, 1}, {"cccccc", 1, 1}, {"1.1", 0, 0}}},
            {"sets, functions and regular expressions",
             {"#{#(f %) #\"\\\"(\"}"},
             {{".1.2...2..sssss1", 0, 0}}},
            {"wrong closer keeps the rest coloured",
             {"(a [b}) c", "(d)"},
             {{"1..2.u1..", 0, 0}, {"1.1", 0, 0}}},
            {"no block comments or bars", {"|a (b|"}, {{"...1..", 0, 1}}},
            {"#! and #{ are no comment or symbol", {"#!(a) #{(b)}"}, {{"..1.1..12.21", 0, 0}}},
        });
}

TEST(DialectLexer, StateAgreesAfterTheSameText) {
    // The state at a line start depends only on the text above it, kind
    // stack included, so the same prefix gives the same state.
    // (Passes of a counted length keep the kind table, as the short pass
    // of the first screen does.)
    cur_analysis().syntax = syntax_clojure;
    // The state where line 2 begins after a pass over these two lines.
    auto second_start = [](const std::vector<std::string>& texts) {
        Doc doc(texts);
        analyse_document(2);
        // The lambda's return type is deduced as a value, so the state is copied out before the
        // Doc goes.
        return start_state(2);
    };
    // These two differ in their letters but open the same three kinds in the same order, so the
    // states must be equal.
    const LexCarry a = second_start({"(a [b {c", "d"});
    const LexCarry b = second_start({"(x [y {z", "w"});
    EXPECT_EQ(a, b);
    // Three levels deep again, but the innermost is ( instead of {. Equal depth must not be enough
    // for equal states, or lines below would be matched against the wrong kind.
    const LexCarry c = second_start({"(a [b (c", "d"});
    EXPECT_EQ(c.depth, a.depth);
    EXPECT_FALSE(c == a);
    cur_analysis() = DocAnalysis{};
}

TEST(DialectLexer, ClassicSyntaxIsTheClassicLexer) {
    // Holds what the dialects read specially: character literals, square brackets, a block comment
    // opener and a string that runs over the line end.
    std::vector<std::string> texts = {"(a ?\\( [b] #| \"s", "t\" #\\) c)"};
    std::vector<Expect> a, b;
    {
        Doc doc(texts);
        // Runs with the syntax the analysis holds by default; the second pass names syntax_classic
        // outright, and the two must agree.
        analyse_lines(line_at(1), 0, 0);
        a = shown_lines(2);
    }
    cur_analysis().syntax = syntax_classic;
    {
        Doc doc(texts);
        analyse_document(0);
        b = shown_lines(2);
    }
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(a[i].codes, b[i].codes);
        EXPECT_EQ(a[i].moves, b[i].moves);
    }
    EXPECT_EQ(b[1].codes, "ss...2..1") << "the classic lexer knows no literals";
}

// Only the last extension of the last path part counts: "a.el.gz" and "el.d/file" are classic. A
// name that is nothing but an extension, as ".el", has none. An unknown or empty name falls back
// to classic.
TEST(Syntax, ByFileNameAndWord) {
    struct Case {
        const char* name;
        int syntax;
    };
    const Case cases[] = {
        {"a.el", syntax_elisp},        {"dir.d/b.lisp", syntax_cl},    {"x.cl", syntax_cl},
        {"sys.asd", syntax_cl},        {"m.scm", syntax_scheme},       {"m.ss", syntax_scheme},
        {"l.sld", syntax_scheme},      {"l.sls", syntax_scheme},       {"p.sps", syntax_scheme},
        {"r.rkt", syntax_scheme},      {"core.clj", syntax_clojure},   {"c.cljs", syntax_clojure},
        {"c.cljc", syntax_clojure},    {"d.edn", syntax_clojure},      {"old.lsp", syntax_classic},
        {"Makefile", syntax_classic},  {"noname.lsp", syntax_classic}, {".el", syntax_classic},
        {"el.d/file", syntax_classic}, {"a.el.gz", syntax_classic},    {"", syntax_classic},
    };
    for (const Case& c : cases)
        EXPECT_EQ(syntax_for_name(c.name), c.syntax) << c.name;
    // Every syntax's word must lead back to its own number, so a syntax added to the range is
    // checked without a new row. An unknown word gives -1, not classic.
    for (int s = 0; s < syntax_count; s++)
        EXPECT_EQ(syntax_by_word(syntax_word(s)), s);
    EXPECT_EQ(syntax_by_word("lisp"), -1);
}

// The name wins where it says something, and .lsp does: "a.lsp" stays classic under a scheme mark.
// A mark counts only when closed by a second -*-, and its letter case is ignored. For a script
// line, env with its options and assignments is skipped, and a version may follow the program, so
// guile-3.0 is known while guilefoo is not. A blank before #! makes it no script line.
TEST(Syntax, ByNameThenFirstLine) {
    struct Case {
        const char* name;
        const char* first_line;
        int syntax;
    };
    const Case cases[] = {
        // Names that say the syntax, whatever the first line says.
        {"/home/u/.emacs", "(setq a 1)", syntax_elisp},
        {".emacs", "#!/usr/bin/guile", syntax_elisp},
        {".emacs.el", "", syntax_elisp},
        {"~/.gnus", "", syntax_elisp},
        {"init.el", "", syntax_elisp},
        {".dir-locals.el", "", syntax_elisp},
        {".sbclrc", "", syntax_cl},
        {".ccl-init.lisp", "", syntax_cl},
        {".clisprc", "", syntax_cl},
        {".eclrc", "", syntax_cl},
        {"/root/.guile", "", syntax_scheme},
        {"a.lsp", ";; -*- mode: scheme -*-", syntax_classic},
        {"x.emacs", "", syntax_classic},
        // Without one, the first line's -*- mark ...
        {"prog", ";;; -*- mode: emacs-lisp; lexical-binding: t -*-", syntax_elisp},
        {"prog", ";; -*- Emacs-Lisp -*-", syntax_elisp},
        {"prog", ";; -*- lisp-interaction-mode -*-", syntax_elisp},
        {"prog", ";;; -*- Mode: LISP; Syntax: ANSI-Common-Lisp; Base: 10 -*-", syntax_cl},
        {"prog", ";; -*- lisp -*-", syntax_cl},
        {"prog", ";; -*-mode:common-lisp-*-", syntax_cl},
        {"prog", ";; -*- mode: scheme -*-", syntax_scheme},
        {"prog", ";; -*- racket -*-", syntax_scheme},
        {"prog", ";; -*- mode: clojure -*-", syntax_clojure},
        {"prog", ";; -*- mode: text -*-", syntax_classic},
        {"prog", ";;; -*- lexical-binding: t -*-", syntax_classic},
        {"prog", ";; -*- lisp", syntax_classic},
        // ... or the program its #! line runs.
        {"prog", "#!/usr/bin/guile -s", syntax_scheme},
        {"prog", "#! /usr/local/bin/guile-3.0 \\", syntax_scheme},
        {"prog", "#!/usr/bin/env guile", syntax_scheme},
        {"prog", "#!/usr/bin/env guile\r", syntax_scheme},
        {"prog", "#!/usr/bin/env -S guile -e main -s", syntax_scheme},
        {"prog", "#!/usr/bin/env racket", syntax_scheme},
        {"prog", "#!/usr/bin/sbcl --script", syntax_cl},
        {"prog", "#!/usr/bin/env clojure", syntax_clojure},
        {"prog", "#!/usr/bin/env bb", syntax_clojure},
        {"prog", "#!/usr/bin/emacs --script", syntax_elisp},
        {"prog", "#!/usr/bin/env LANG=C emacs -Q --script", syntax_elisp},
        {"prog", "#!/bin/sh", syntax_classic},
        {"prog", "#!/usr/bin/env bbx", syntax_classic},
        {"prog", "#!/usr/bin/guilefoo", syntax_classic},
        {"prog", "#!", syntax_classic},
        {"prog", " #!/usr/bin/guile", syntax_classic},
        {"prog", "(defun f ())", syntax_classic},
        {"noname.lsp", "#!/usr/bin/env guile", syntax_classic},
    };
    // The length goes along with the text, so the rows take it from strlen.
    for (const Case& c : cases)
        EXPECT_EQ(
            syntax_for_file(c.name, c.first_line, static_cast<int32_t>(std::strlen(c.first_line))),
            c.syntax)
            << c.name << " " << c.first_line;
    // 27 is the length of the whole line, -u included; the answer is the program alone, without
    // env, -S or the program's own options.
    EXPECT_EQ(script_program("#!/usr/bin/env -S racket -u", 27), "racket");
}

} // namespace
