// Structural motion, edits and balanced typing, each as a table of texts
// before and after with the cursor marked ("|", or "¦" where the text needs
// a bar of its own), across the dialects.
#include "analysis/analyse.h"
#include "analysis/doc_analysis.h"
#include "analysis/forms.h"
#include "analysis/nesting.h"
#include "analysis/syntax.h"
#include "shell/nesting.h"
#include "store/document.h"
#include "store/history.h"
#include "store/lines.h"
#include "support/editor.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../../bench/debian_sources.h"

using namespace testing_support;

namespace {

// The name matters only for its extension, from which opening the text picks the syntax;
// open_marked checks that it did.
const char* leaf_for(int syntax) {
    switch (syntax) {
    case syntax_elisp:
        return "t.el";
    case syntax_cl:
        return "t.lisp";
    case syntax_scheme:
        return "t.scm";
    case syntax_clojure:
        return "t.clj";
    default:
        return "t.lsp";
    }
}

// Puts a line feed between lines and none after the last, so two results are equal only when the
// documents hold the same lines.
std::string whole_text() {
    std::string out;
    for (const Line* l = line_at(1); l != nullptr; l = next_line(l)) {
        if (l != line_at(1)) out += '\n';
        out.append(line_text(l), static_cast<std::size_t>(line_len(l)));
    }
    return out;
}

// The text with the marker taken out, opened in the syntax; the marker's place.
DocPos open_marked(int syntax, const std::string& marked, const std::string& marker) {
    // The marker must be in the text: without it the position is npos and erase throws
    // std::out_of_range.
    const std::size_t at = marked.find(marker);
    std::string text = marked;
    text.erase(at, marker.size());
    // Drops what the case before left in the editor, so each case starts from a fresh document.
    reset();
    open_text(text, leaf_for(syntax));
    EXPECT_EQ(cur_analysis().syntax, syntax);
    DocPos p{1, 0};
    for (std::size_t i = 0; i < at; i++) {
        if (text[i] == '\n') {
            p.number++;
            p.index = 0;
        } else {
            p.index++;
        }
    }
    return p;
}

// The reverse of open_marked, read from the document as it stands now, so it shows edits made
// since. A place on a line that does not exist adds no marker, and the comparison then fails.
std::string with_marker(DocPos p, const std::string& marker) {
    std::string out;
    for (int32_t n = 1; line_at(n) != nullptr; n++) {
        if (n > 1) out += '\n';
        const Line* l = line_at(n);
        std::string t(line_text(l), static_cast<std::size_t>(line_len(l)));
        if (n == p.number) t.insert(static_cast<std::size_t>(p.index), marker);
        out += t;
    }
    return out;
}

// One row of a table: the text with its cursor, and what must come of it. A refusal is compared by
// its full message.
struct Case {
    int syntax;
    std::string before;
    std::string after; // "!" and the reason for a refusal; "plain" for a plain key
};

// A string and not a char, since ¦ takes more than one byte in UTF-8. The result is compared with
// the marker of the text before, so both columns of a row must use the same one.
std::string marker_of(const std::string& text) {
    return text.find("¦") != std::string::npos ? "¦" : "|";
}

// What a plan made of each case does to its text.
void check_plans(const std::vector<Case>& cases, const std::function<Plan(DocPos, int)>& plan_at) {
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(syntax_word(c.syntax)) + ": " + c.before);
        const std::string marker = marker_of(c.before);
        const DocPos p = open_marked(c.syntax, c.before, marker);
        const Plan plan = plan_at(p, c.syntax);
        std::string got;
        // A refused plan or one for a plain key is not applied; only the verdict is compared.
        if (plan.refused) {
            got = "!" + plan.why;
        } else if (plan.plain) {
            got = "plain";
        } else {
            EXPECT_EQ(apply_plan(plan), DOC_DONE);
            // The plan's cursor is a place in the text after the edits, so it is read only once
            // they are applied.
            got = with_marker(plan.cursor, marker);
        }
        EXPECT_EQ(got, c.after);
    }
}

// A motion changes no text, so the marker goes back into the same document. Line number 0 in the
// result means there was no place to go, with the reason in why.
void check_motion(const std::vector<Case>& cases, Motion (*move)(DocPos, int)) {
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(syntax_word(c.syntax)) + ": " + c.before);
        const std::string marker = marker_of(c.before);
        const DocPos p = open_marked(c.syntax, c.before, marker);
        const Motion m = move(p, c.syntax);
        EXPECT_EQ(m.to.number == 0 ? "!" + m.why : with_marker(m.to, marker), c.after);
    }
}

// Fixes the edit and leaves position and syntax open, the same shape as plan_type_closer and the
// other planners that go to check_plans directly.
std::function<Plan(DocPos, int)> edit_of(FormEdit e) {
    return [e](DocPos p, int syntax) { return plan_form_edit(e, p, syntax); };
}

constexpr int classic = syntax_classic, elisp = syntax_elisp, cl = syntax_cl,
              scheme = syntax_scheme, clojure = syntax_clojure;

// Comments, and forms commented out by #; or #_, are stepped over on the way, and a prefix such as
// #' or ,@ belongs to its form. From inside a symbol the motion goes to the symbol's end. Before a
// closer it goes out past it: "(a b c|)" becomes "(a b c)|". At the top level with nothing left it
// is refused.
TEST(FormMotion, OverTheNextForm) {
    check_motion(
        {
            {elisp, "(a |b c)", "(a b| c)"},
            {elisp, "(a b c|)", "(a b c)|"},
            {elisp, "|(a (b) c) d", "(a (b) c)| d"},
            {elisp, "|(a\n  b)\nc", "(a\n  b)|\nc"},
            {elisp, "|\"a ( b\" c", "\"a ( b\"| c"},
            {elisp, "|\"a\n(b\" c", "\"a\n(b\"| c"},
            {elisp, "(x |?\\( y)", "(x ?\\(| y)"},
            {elisp, "(a| ; (x\n b)", "(a ; (x\n b|)"},
            {elisp, "|#'foo x", "#'foo| x"},
            {elisp, "|,@(a) x", ",@(a)| x"},
            {elisp, "(fo|o bar)", "(foo| bar)"},
            {cl, "(x |#\\( y)", "(x #\\(| y)"},
            {cl, "(a¦ #| ) |# b)", "(a #| ) |# b¦)"},
            {scheme, "|#(1 2) x", "#(1 2)| x"},
            {scheme, "(a| #;(b c) d)", "(a #;(b c) d|)"},
            {scheme, "(x |#{ a b }# y)", "(x #{ a b }#| y)"},
            {clojure, "|#{1 2} x", "#{1 2}| x"},
            {clojure, "|@foo x", "@foo| x"},
            {clojure, "[a| #_(b c) d]", "[a #_(b c) d|]"},
            {classic, "(a |\"b)\" c)", "(a \"b)\"| c)"},
            {classic, "(a) b|", "!No form after the cursor."},
            {elisp, "\"a|b\"", "!Inside a string."},
            {elisp, "|(a b", "!The list is not closed."},
        },
        move_over_form);
}

// Before the first form of a list the motion goes out to the opener, prefix included: "'(|a)"
// becomes "|'(a)". A comment before the cursor is stepped over, but a start inside one is refused.
TEST(FormMotion, BackOverTheFormBefore) {
    check_motion(
        {
            {elisp, "(a b| c)", "(a |b c)"},
            {elisp, "(|a b)", "|(a b)"},
            {elisp, "'(|a)", "|'(a)"},
            {elisp, "(a\n  b)\n|c", "|(a\n  b)\nc"},
            {elisp, "x \"a\nb\"|", "x |\"a\nb\""},
            {elisp, "(a ?\\)| b)", "(a |?\\) b)"},
            {elisp, "x '(a) ; (\n |", "x |'(a) ; (\n "},
            {cl, "a #| x |# ¦b", "¦a #| x |# b"},
            {clojure, "x #{a b}|", "x |#{a b}"},
            {classic, "|a", "!No form before the cursor."},
            {classic, "a ; b|", "!Inside a comment."},
        },
        move_back_form);
}

// Going out lands before the opener of the innermost list, and from inside a string it still finds
// that list, not the string's start.
TEST(FormMotion, OutAndIntoLists) {
    check_motion(
        {
            {elisp, "(a (b |c))", "(a |(b c))"},
            {elisp, "(a \"b|c\")", "|(a \"bc\")"},
            {scheme, "(a\n [b\n  c|])", "(a\n |[b\n  c])"},
            {clojure, "{:a |1}", "|{:a 1}"},
            {classic, "a |b", "!Not inside a list."},
            {classic, "(a) |b", "!Not inside a list."},
        },
        move_out_of_list);
    // Going in lands just behind the opener, past a prefix. The search stops at the end of the
    // list around the cursor: from "(a| b) (c)" the list (c) is not reached.
    check_motion(
        {
            {elisp, "|a (b c)", "a (|b c)"},
            {elisp, "|'[x]", "'[|x]"},
            {elisp, "|a ; (\n(b)", "a ; (\n(|b)"},
            {clojure, "|{:a 1}", "{|:a 1}"},
            {elisp, "(a| b) (c)", "!No list after the cursor."},
            {elisp, "a| b", "!No list after the cursor."},
        },
        move_into_list);
}

// Removes from the cursor to the end of the form, so inside a symbol only the rest goes: "(fo|o
// bar)" leaves fo. Blanks, comments and discarded forms between cursor and form stay. Unlike the
// motion, it refuses before a closer, where deleting would take a bracket without its partner.
TEST(FormEdits, Kill) {
    check_plans(
        {
            {elisp, "(a |b c)", "(a | c)"},
            {elisp, "(a |(b\n c) d)", "(a | d)"},
            {elisp, "(a |\"x)\" b)", "(a | b)"},
            {elisp, "(a |'(b) c)", "(a | c)"},
            {elisp, "(fo|o bar)", "(fo| bar)"},
            {elisp, "(a| ; x\n b)", "(a| ; x\n )"},
            {cl, "(x |#\\( y)", "(x | y)"},
            {clojure, "[a |#_b c]", "[a |#_b ]"},
            {classic, "(a) |b", "(a) |"},
            {elisp, "(|)", "!No form after the cursor."},
            {elisp, "|(a b", "!The list is not closed."},
            {elisp, "; a|b", "!Inside a comment."},
        },
        edit_of(FormEdit::kill));
}

// Takes the whole form even from its middle, where kill takes only the rest: "(fo|o)" becomes
// "((|foo))". The cursor ends behind the new opener, before any prefix of the form.
TEST(FormEdits, Wrap) {
    check_plans(
        {
            {elisp, "(a |b c)", "(a (|b) c)"},
            {elisp, "|(x\n y)", "(|(x\n y))"},
            {elisp, "(fo|o)", "((|foo))"},
            {elisp, "|\"s\"", "(|\"s\")"},
            {scheme, "|'x", "(|'x)"},
            {elisp, "(a|)", "!No form after the cursor."},
        },
        edit_of(FormEdit::wrap));
}

// Takes away the brackets of the innermost list along with its prefix, so "#(" goes as a whole. A
// bracket inside a string is text: from "(a \"(|\" b)" it is the outer pair that goes.
TEST(FormEdits, SpliceAndRaise) {
    check_plans(
        {
            {elisp, "(a (b |c) d)", "(a b |c d)"},
            {elisp, "(a\n |b)", "a\n |b"},
            {scheme, "(a #(b |c))", "(a b |c)"},
            {clojure, "{:a |1}", ":a |1"},
            {elisp, "(a \"(|\" b)", "a \"(|\" b"},
            {elisp, "a |b", "!Not inside a list."},
        },
        edit_of(FormEdit::splice));
    // Puts the form at the cursor in place of the list around it, prefix included: "(a '(b |#\\)
    // c))" keeps just the literal. From inside a symbol the whole symbol is raised and the cursor
    // moves to its start.
    check_plans(
        {
            {elisp, "(a (b |c d) e)", "(a |c e)"},
            {elisp, "(a (b |(c\n d)))", "(a |(c\n d))"},
            {elisp, "(a fo|o)", "|foo"},
            {cl, "(a '(b |#\\) c))", "(a |#\\))"},
            {elisp, "(x |)", "!No form after the cursor."},
            {elisp, "a |b", "!Not inside a list."},
        },
        edit_of(FormEdit::raise));
}

// The closer moves behind the next form while the cursor keeps its place in the text. With a
// comment in between it moves to the later line, behind b, and so does not end up inside the
// comment.
TEST(FormEdits, Slurp) {
    check_plans(
        {
            {elisp, "(a (b|) c d)", "(a (b| c) d)"},
            {elisp, "((a|) ; x\n b)", "((a| ; x\n b))"},
            {elisp, "[a|] (b c)", "[a| (b c)]"},
            {clojure, "(f #{a|} \"s\")", "(f #{a| \"s\"})"},
            {elisp, "(a|)", "!No form after the list."},
        },
        edit_of(FormEdit::slurp_forward));
    // The opener moves before the form ahead of the list and takes its prefix along: "a '(b|)"
    // becomes "'(a b|)".
    check_plans(
        {
            {elisp, "(a b (c|))", "(a (b c|))"},
            {elisp, "a '(b|)", "'(a b|)"},
            {scheme, "x\n#(y|)", "#(x\ny|)"},
            {elisp, "((|a))", "!No form before the list."},
        },
        edit_of(FormEdit::slurp_backward));
}

// The closer goes right behind the last form that stays, ahead of a comment that follows it;
// placed after "; x" it would be comment itself. The cursor stays with its text and so may end
// outside the list, as after c in the first row.
TEST(FormEdits, Barf) {
    check_plans(
        {
            {elisp, "(a (b c|) d)", "(a (b) c| d)"},
            {elisp, "(a (|b))", "(a (|)b)"},
            {elisp, "(a (b ; x\n c|))", "(a (b) ; x\n c|)"},
            {elisp, "(|)", "!The list is empty."},
        },
        edit_of(FormEdit::barf_forward));
    // The opener moves past the first form and its prefix moves with it: "#{a |b}" becomes "a
    // #{|b}".
    check_plans(
        {
            {elisp, "(a (b |c d))", "(a b (|c d))"},
            {clojure, "#{a |b}", "a #{|b}"},
            {elisp, "(|)", "!The list is empty."},
        },
        edit_of(FormEdit::barf_backward));
}

// Swaps the form before the cursor with the one after it, leaves what lies between, and puts the
// cursor behind both. Inside a symbol, that symbol is the first of the two: "(fo|o bar)" becomes
// "(bar foo|)".
TEST(FormEdits, Transpose) {
    check_plans(
        {
            {elisp, "(a b| c)", "(a c b|)"},
            {elisp, "(a |b c)", "(b a| c)"},
            {elisp, "(x (a\n b)| c)", "(x c (a\n b)|)"},
            {elisp, "(fo|o bar)", "(bar foo|)"},
            {cl, "(#\\( |'x)", "('x #\\(|)"},
            {elisp, "(|a)", "!No form before the cursor."},
            {elisp, "(a|)", "!No form after the cursor."},
        },
        edit_of(FormEdit::transpose));
}

TEST(FormEdits, SayWhetherTheLinesChange) {
    const DocPos p = open_marked(elisp, "(a |(b\n c) d)", "|");
    EXPECT_TRUE(plan_form_edit(FormEdit::kill, p, elisp).lines_change);
    EXPECT_FALSE(plan_form_edit(FormEdit::wrap, p, elisp).lines_change);
    EXPECT_FALSE(plan_form_edit(FormEdit::splice, p, elisp).lines_change);
    EXPECT_TRUE(plan_form_edit(FormEdit::transpose, DocPos{2, 3}, elisp).lines_change);
}

TEST(BalancedTyping, Brackets) {
    check_plans(
        {
            {elisp, "(a |b)", "(a (|)b)"},
            {elisp, "\"a|\"", "plain"},
            {elisp, "; a|", "plain"},
            {elisp, "(x ?|)", "plain"},
            {cl, "(x #\\¦)", "plain"},
            {scheme, "(x #{ a| b }#)", "!Inside a symbol."},
        },
        [](DocPos p, int syntax) { return plan_type_opener(p, '(', syntax); });
    check_plans({{clojure, "(a |)", "(a [|])"}},
                [](DocPos p, int syntax) { return plan_type_opener(p, '[', syntax); });
    // Adds no bracket but goes out past the one that closes the list, taking out blanks and line
    // ends before it. Behind a comment the closer keeps its line, since joined to "; x" it would
    // be comment.
    check_plans(
        {
            {elisp, "(a b| )", "(a b)|"},
            {elisp, "(a |b )", "(a b)|"},
            {elisp, "(a\n  b|\n  )", "(a\n  b)|"},
            {elisp, "(a ; x\n|)", "(a ; x\n)|"},
            {elisp, "\"a|\"", "plain"},
            {elisp, "a|", "!Not inside a list."},
        },
        plan_type_closer);
}

// Inside a string the quote is escaped, before the closing quote it steps over it, and after a
// backslash it is typed as it is. In "upcase?|" the ? is part of the symbol, so a pair is fine; in
// "upcase|?" the ? would come to stand after a string and take the ) as a character literal.
TEST(BalancedTyping, Quotes) {
    check_plans(
        {
            {elisp, "(a |)", "(a \"|\")"},
            {elisp, "\"a|b\"", "\"a\\\"|b\""},
            {elisp, "\"ab|\"", "\"ab\"|"},
            {elisp, "\"a\\|\"", "plain"},
            {elisp, "; a|", "plain"},
            {elisp, "(x ?|)", "plain"},
            {elisp, "(or a upcase?|)", "(or a upcase?\"|\")"},
            {elisp, "(or a upcase|?)", "!That would unbalance the brackets."},
        },
        plan_type_quote);
}

// An empty pair goes as a whole; beside a bracket or quote with something inside, the cursor only
// steps over it. An escaped quote goes with its backslash. Refusals cover characters that hide
// others: without the ; in "(a) ;|)" the last ) would become code, and without the ( in "#\\(|)"
// the literal would take the closer.
TEST(BalancedTyping, BackspaceAndDelete) {
    check_plans(
        {
            {elisp, "(a (|))", "(a |)"},
            {elisp, "(a (|b))", "(a |(b))"},
            {elisp, "(a b)|", "(a b|)"},
            {elisp, "\"\"|", "|"},
            {elisp, "\"ab\"|", "\"ab|\""},
            {elisp, "\"|ab\"", "|\"ab\""},
            {elisp, "\"|\"", "|"},
            {elisp, "\"a\\\"|\"", "\"a|\""},
            {elisp, "(a b|)", "plain"},
            {elisp, "(a) ;|)", "!That would unbalance the brackets."},
            {cl, "(x #\\(|)", "!That would unbalance the brackets."},
            {elisp, "(a ; c\n|b)", "!That would join code to a comment."},
            {elisp, "(a\n|b)", "plain"},
        },
        plan_backspace);
    // The mirror of backspace, acting on what follows the cursor. At the end of a comment it
    // refuses to pull up the next line, which would turn b) into comment.
    check_plans(
        {
            {elisp, "(a |())", "(a |)"},
            {elisp, "|(b)", "(|b)"},
            {elisp, "(a|)", "(a)|"},
            {elisp, "(|)", "|"},
            {elisp, "|\"\"", "|"},
            {elisp, "\"ab|\"", "\"ab\"|"},
            {elisp, "\"a|\\\"b\"", "\"a|b\""},
            {elisp, "(a |b)", "plain"},
            {elisp, "(a ; c|\nb)", "!That would join code to a comment."},
        },
        plan_delete);
}

// ---- Seeded random commands keep a balanced document balanced ----

bool balanced(int syntax) {
    // Looks at the whole document from its first line, not only at the lines an edit touched.
    return find_problem(line_at(1), syntax).kind == problem_none;
}

// About `lines` lines of `text` from a seeded place, from the start of a
// top-level form to the start of another.
std::string excerpt(const std::string& text, std::size_t lines, std::mt19937& rng) {
    if (text.empty()) return text;
    // Draws from the first half, to leave text below for the excerpt.
    const std::size_t at = std::uniform_int_distribution<std::size_t>(0, text.size() / 2)(rng);
    const std::size_t from = text.find("\n(", at);
    // No ( at the start of a line after this place gives an empty excerpt, which random_run passes
    // over.
    if (from == std::string::npos) return "";
    std::size_t to = from + 1;
    for (std::size_t i = 0; i < lines && to != std::string::npos; i++)
        to = text.find('\n', to + 1);
    if (to != std::string::npos) to = text.find("\n(", to);
    return text.substr(from + 1, to == std::string::npos ? std::string::npos : to - from - 1);
}

// The lines around p, to show what a command did.
std::string text_around(DocPos p) {
    std::string out;
    // Stops at the document's end, since p may lie beyond it once the command has removed lines.
    for (int32_t n = std::max(1, p.number - 3); n <= p.number + 3 && line_at(n) != nullptr; n++)
        out += std::string(line_text(line_at(n)), static_cast<std::size_t>(line_len(line_at(n)))) +
               "\n";
    return out;
}

// Applies seeded commands at random places, checks the balance after each, then undoes them all
// and expects the loaded text back. The same seed and text repeat a run, so the step number in a
// failure can be found again.
void random_run(int syntax, const std::string& text, uint32_t seed, int steps) {
    if (text.empty()) return;
    reset();
    open_text(text, leaf_for(syntax));
    ASSERT_EQ(cur_analysis().syntax, syntax);
    const std::string loaded = whole_text();
    std::mt19937 rng(seed);
    int applied = 0;
    for (int step = 0; step < steps; step++) {
        // Counted anew at each step, because the edits add and remove lines.
        int32_t count = 0;
        while (line_at(count + 1) != nullptr)
            count++;
        const int32_t n = std::uniform_int_distribution<int32_t>(1, count)(rng);
        const int32_t len = line_len(line_at(n));
        // The range includes len, the place behind the line's last character.
        const DocPos p{n, std::uniform_int_distribution<int32_t>(0, len)(rng)};
        const int what = std::uniform_int_distribution<int>(0, 13)(rng);
        Plan plan;
        // Numbers below 9 are cast to FormEdit, so the order of that enumeration decides which
        // edit each one is; 9 to 13 are the typing commands.
        if (what < 9) {
            plan = plan_form_edit(static_cast<FormEdit>(what), p, syntax);
        } else if (what == 9) {
            plan = plan_type_opener(p, '(', syntax);
        } else if (what == 10) {
            plan = plan_type_closer(p, syntax);
        } else if (what == 11) {
            plan = plan_type_quote(p, syntax);
        } else if (what == 12) {
            plan = plan_backspace(p, syntax);
        } else {
            plan = plan_delete(p, syntax);
        }
        // Nothing was changed, so there is nothing to check or to bring up to date.
        if (plan.refused || plan.plain || plan.edits.empty()) continue;
        // Taken before the edit, as is the text around the place: afterwards neither can be had
        // from the document.
        const bool was = balanced(syntax);
        const std::string around = text_around(p);
        ASSERT_EQ(apply_plan(plan), DOC_DONE);
        applied++;
        // The order matters: the analysis is told of the edits from the store's change record
        // before that record is cleared, and is then brought up to date, because the balance check
        // and the next plan rest on it.
        note_edits(cur_store().change);
        doc_change_clear();
        bring_analysis_up_to_date();
        // A document that was already out of balance is not held against the command; only the
        // step from balanced to unbalanced fails.
        if (was && !balanced(syntax)) {
            ADD_FAILURE() << "step " << step << " command " << what << " at " << p.number << ":"
                          << p.index << " unbalanced the document:\n"
                          << around << "\nbecame\n"
                          << text_around(p);
            return;
        }
    }
    // A run in which every command was refused would otherwise pass without testing anything.
    EXPECT_GT(applied, 0);
    DocPos where;
    // Undoes back to the loaded text, which also shows that each applied plan left a history that
    // can be reversed.
    while (history_can_undo())
        ASSERT_EQ(history_undo(where), DOC_DONE);
    EXPECT_EQ(whole_text(), loaded);
}

TEST(FormEdits, SeededCommandsKeepTheBalance) {
    // One generator serves all the excerpts, so each call cuts at a new place; the seed passed to
    // random_run drives only the commands.
    std::mt19937 rng(20270104);
    // The classic syntax runs on the project's own sample, so this part does not depend on
    // installed sources.
    random_run(classic, read_file(TESSALY_SOURCE_DIR "/examples/sample.lsp"), 1, 1000);
    for (int syntax = syntax_elisp; syntax < syntax_count; syntax++) {
        SCOPED_TRACE(syntax_word(syntax));
        // Empty when no sources of the dialect are installed; the excerpt is then empty too and
        // the run returns at once.
        const std::string& all = debian_sources::sources(syntax);
        for (uint32_t seed = 1; seed <= 3; seed++)
            random_run(syntax, excerpt(all, 1000, rng), seed, 1000);
    }
}

} // namespace
