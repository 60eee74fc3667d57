// The analysis after a change, from the changed line until the states agree,
// gives what a whole analysis gives.
#include "analysis/analyse.h"
#include "analysis/dialect.h"
#include "analysis/doc_analysis.h"
#include "analysis/syntax.h"
#include "shell/editor.h"
#include "store/document.h"
#include "store/lines.h"
#include "support/analysed.h"
#include "support/editor.h"

#include <gtest/gtest.h>

#include "support/codes.h"
#include <random>
#include <string>
#include <tuple>
#include <vector>

using namespace testing_support;

namespace {

struct Snapshot {
    std::vector<std::string> attrs;
    std::vector<std::tuple<int32_t, int, int, int>>
        states; // all but the kind node, renumbered by a whole pass
    std::vector<int> no_code;
};

Snapshot take() {
    Snapshot s;
    for (const Line* l = line_at(1); l != nullptr; l = next_line(l)) {
        const std::vector<unsigned char> codes = codes_of(l);
        s.attrs.emplace_back(reinterpret_cast<const char*>(codes.data()), line_len(l));
        const LexCarry c = start_state(line_number(l));
        s.states.emplace_back(c.depth, c.mode, c.block, c.skip);
        s.no_code.push_back(l->live_no_code);
    }
    return s;
}

// Runs what waits, the way the editor does it: the window first, the rest in steps.
void catch_up() {
    int32_t a, b;
    reanalyse(20, 64, &a, &b);
    while (reanalysis_pending())
        reanalyse(0, 64, &a, &b);
}

TEST(Reanalyse, AfterRandomEditsAgreesWithAWholeAnalysis) {
    // Pieces that open and close strings, comments, brackets and datum
    // comments, so edits change what follows by a line or by everything.
    const char* pieces[] = {"(",  ")",  "[",  "]", "{",  "}", "\"", "\\",   "#|",
                            "|#", "#;", "#_", ";", "\n", "a", " ",  "#\\(", "|"};
    for (int syntax : {syntax_scheme, syntax_clojure, syntax_elisp, syntax_classic}) {
        SCOPED_TRACE(syntax_word(syntax));
        reset();
        cur_editor().forced_syntax = syntax;
        std::string doc;
        for (int i = 0; i < 40; i++)
            doc += "(def f" + std::to_string(i) + " [x] {:a \"s\"} ; c\n  (g x))\n";
        open_text(doc, "doc.txt");
        std::mt19937 rng(1234 + syntax);
        for (int step = 0; step < 300; step++) {
            const int32_t n = 1 + static_cast<int32_t>(rng() % cur_store().line_count);
            const int32_t len = line_len(line_at(n));
            const int32_t at = len == 0 ? 0 : static_cast<int32_t>(rng() % (len + 1));
            const std::size_t remove = rng() % 3;
            const std::string text = rng() % 3 ? pieces[rng() % std::size(pieces)] : "";
            doc_change_clear();
            if (doc_edit(DocPos{n, at}, remove, text.data(), text.size()) != DOC_DONE) continue;
            note_change(cur_store().change.number, cur_store().change.added);
            catch_up();
            const Snapshot live = take();
            analyse_document(0);
            const Snapshot whole = take();
            ASSERT_EQ(live.states, whole.states) << "step " << step;
            if (syntax != syntax_classic) {
                ASSERT_EQ(live.attrs, whole.attrs) << "step " << step;
                ASSERT_EQ(live.no_code, whole.no_code) << "step " << step;
            }
        }
    }
}

// Lines lexed one after the other, as rows are drawn, show what each lexed
// from its own state shows.
TEST(Codes, LinesInTurnShowWhatEachShowsAlone) {
    const char* pieces[] = {"(",  ")",  "[",  "]", "{",  "}",  "\"",
                            "#|", "|#", "#;", ";", "\n", "a ", "#_"};
    for (int syntax : {syntax_scheme, syntax_clojure, syntax_elisp, syntax_cl, syntax_classic}) {
        SCOPED_TRACE(syntax_word(syntax));
        std::mt19937 rng(77 + syntax);
        for (int doc_number = 0; doc_number < 3; doc_number++) {
            reset();
            cur_editor().forced_syntax = syntax;
            std::string doc;
            for (int i = 0; i < 400; i++)
                doc += pieces[rng() % std::size(pieces)];
            open_text(doc + "\n", "doc.txt");
            std::vector<std::vector<unsigned char>> forward,
                backward(static_cast<size_t>(cur_store().line_count));
            for (const Line* l = line_at(1); l != nullptr; l = next_line(l))
                forward.push_back(codes_of(l));
            for (int32_t n = cur_store().line_count; n >= 1; n--)
                backward[static_cast<size_t>(n - 1)] = codes_of(line_at(n));
            ASSERT_EQ(forward, backward) << "document " << doc_number;
        }
    }
}

// A document whose strings and block comments run over many lines, so the
// front of a pass in slices stops inside them.
std::string spanning_document(int forms) {
    std::string doc;
    for (int i = 0; i < forms; i++) {
        doc += "(defun f" + std::to_string(i) + " (x) ; note\n";
        if (i % 7 == 3) doc += "  \"a string\n   over \\\" lines (\n  \"\n";
        if (i % 11 == 5) doc += "#| a block\n (comment \"\n |#\n";
        doc += "  [x {:k #\\( #;(skip) y}]\n  (g x))\n\n";
    }
    return doc;
}

TEST(Front, APassInSlicesGivesWhatAWholePassGives) {
    for (int syntax : {syntax_classic, syntax_elisp, syntax_cl, syntax_scheme, syntax_clojure}) {
        SCOPED_TRACE(syntax_word(syntax));
        reset();
        cur_editor().forced_syntax = syntax;
        open_text(spanning_document(600), "doc.txt");
        ASSERT_GT(cur_store().line_count, 2500);
        const auto whole = every_line();
        start_analysis(3);
        EXPECT_EQ(analysis_front(), 4);
        // Slices of a few lines each.
        for (int step = 0; analysis_front() != 0; step++) {
            if (step % 5 == 0) note_change(analysis_front(), 0); // nothing there to analyse
            advance_analysis(0, 40 + step % 90);
        }
        EXPECT_EQ(first_difference(every_line(), whole), 0);
    }
}

// The first line before the front whose state (the one it keeps, or the
// one lexed on to it) is not the one a pass from line 1 gives (0: none).
int32_t stale_state_before_front() {
    LexPass pass;
    pass.start(cur_analysis().syntax, initial_carry());
    std::vector<unsigned char> codes;
    int32_t k = 1;
    for (const Line* l = line_at(1);
         l != nullptr && (analysis_front() == 0 || k < analysis_front()); l = next_line(l), k++) {
        if (!(start_state(k) == pass.carry)) return k;
        codes.resize(static_cast<std::size_t>(line_len(l)) + 1);
        pass.line(line_text(l), line_len(l), codes.data());
    }
    return 0;
}

// Edits before the front, past it and across it, while the front and the
// analysis after each change move on in steps: whenever nothing waits,
// every line before the front has the state a whole pass gives, and once
// all is done the lines are as a whole pass leaves them.
TEST(Front, EditsBeforeAndPastTheFrontEndAsAWholePassOfTheTextEnds) {
    const char* pieces[] = {"(", ")", "[", "]", "\"", "\\", "#|", "|#", "#;", ";", "\n", "a", ""};
    for (int syntax : {syntax_scheme, syntax_clojure, syntax_elisp, syntax_classic}) {
        SCOPED_TRACE(syntax_word(syntax));
        reset();
        cur_editor().forced_syntax = syntax;
        open_text(spanning_document(40), "doc.txt");
        std::mt19937 rng(77 + syntax);
        for (int round = 0; round < 12; round++) {
            // Every third round with the whole document analysed at once.
            if (round % 3 == 0)
                analyse_document(0);
            else
                start_analysis(5);
            for (int step = 0; step < 40; step++) {
                if (!reanalysis_pending()) {
                    ASSERT_EQ(stale_state_before_front(), 0) << step;
                }
                int32_t a, b;
                if (rng() % 2) {
                    const int32_t n = 1 + static_cast<int32_t>(rng() % cur_store().line_count);
                    const auto at = static_cast<int32_t>(rng() % (line_len(line_at(n)) + 1));
                    const std::string text = pieces[rng() % std::size(pieces)];
                    doc_change_clear();
                    if (doc_edit(DocPos{n, at}, rng() % 3, text.data(), text.size()) != DOC_DONE ||
                        cur_store().change.number == 0)
                        continue;
                    note_change(cur_store().change.number, cur_store().change.added);
                    reanalyse(n + 2, 64, &a, &b);
                } else if (reanalysis_pending()) {
                    reanalyse(0, 64, &a, &b);
                } else {
                    advance_analysis(0, 150);
                }
            }
            finish_analysis();
            ASSERT_FALSE(reanalysis_pending());
            ASSERT_EQ(analysis_front(), 0);
            const int parts = syntax == syntax_classic ? states : states | codes | live_flags;
            const auto live = every_line(parts);
            analyse_document(0);
            ASSERT_EQ(first_difference(live, every_line(parts)), 0) << "round " << round;
        }
    }
}

// Lexes the document afresh from line 1 with a pass of its own: the state
// where each line begins and after the last, and each line's no_code and
// moves flags.
struct Fresh {
    std::vector<LexCarry> states;
    std::vector<int> no_code;
    std::vector<int> moves;
};

Fresh lex_afresh(int syntax) {
    Fresh f;
    LexPass pass;
    pass.start(syntax, initial_carry());
    std::vector<unsigned char> attr;
    for (const Line* l = line_at(1); l != nullptr; l = next_line(l)) {
        f.states.push_back(pass.carry);
        attr.resize(static_cast<std::size_t>(line_len(l)) + 1);
        const int32_t depth = pass.carry.depth;
        f.no_code.push_back(pass.line(line_text(l), line_len(l), attr.data()));
        f.moves.push_back(depth != pass.carry.depth);
    }
    f.states.push_back(pass.carry);
    return f;
}

// Edits in a line of some hundred kilobytes, lexed again from the points
// kept inside it, give the states and flags a lexing of it afresh gives, in
// every syntax: one edit at a time, or two before the analysis runs again.
TEST(LongLine, EditsLexedFromItsPointsAgreeWithALexingAfresh) {
    const char* pieces[] = {"(",        ")",
                            "[",        "]",
                            "{",        "}",
                            "\"",       "\\",
                            "#|",       "|#",
                            "#;",       "#_",
                            "a",        " ",
                            "\t",       "|",
                            "?",        "?\\C-",
                            "#!",       "#!x",
                            "\xc3\xa9", "\xe6\x97\xa5",
                            ";",        "#!/usr/bin/env racket "};
    for (int syntax : {syntax_classic, syntax_elisp, syntax_cl, syntax_scheme, syntax_clojure}) {
        SCOPED_TRACE(syntax_word(syntax));
        reset();
        cur_editor().forced_syntax = syntax;
        std::mt19937 rng(4321 + syntax);
        // A piece that ends the line's code: ";", the script line of Scheme,
        // and outside Scheme "#;" as well.
        const auto ends = [&](const std::string& piece) {
            return piece == ";" || piece == pieces[std::size(pieces) - 1] ||
                   (syntax != syntax_scheme && piece == "#;");
        };
        const auto any_piece = [&] {
            for (;;) {
                const std::string piece = pieces[rng() % std::size(pieces)];
                if (!ends(piece)) return piece;
            }
        };
        std::string line;
        while (line.size() < 200000)
            line += rng() % 64 != 0 ? "(f \"s t\" [x] a) " : any_piece();
        open_text("(a\n" + line + "\n(b))\n", "doc.txt");
        catch_up();
        // Now and then the line's code is ended for a step, at `ended`.
        int32_t ended = -1;
        std::size_t ended_len = 0;
        for (int step = 0; step < 120; step++) {
            // Two edits in one change, as one key may make them, now and then.
            const int edits = step % 29 < 7 ? 2 : 1;
            for (int edit = 0; edit < edits; edit++) {
                const int32_t len = line_len(line_at(2));
                int32_t at = static_cast<int32_t>(rng() % (len + 1));
                std::size_t remove =
                    step % 17 == 0 ? rng() % 20000 : rng() % 3; // now and then a long cut
                std::string text = rng() % 4 ? any_piece() : "";
                if (step % 13 == 0) // now and then a long paste
                    for (int k = 0; k < 2000; k++)
                        text += "(g \"u\" x) ";
                if (step % 29 == 7) {
                    remove = 0;
                    text = step % 2 ? ";" : pieces[std::size(pieces) - 1];
                    ended = at;
                    ended_len = text.size();
                } else if (ended >= 0) {
                    at = ended;
                    remove = ended_len;
                    text.clear();
                    ended = -1;
                }
                const std::size_t room = static_cast<std::size_t>(len - at);
                doc_change_clear();
                ASSERT_EQ(doc_edit(DocPos{2, at}, std::min(remove, room), text.data(), text.size()),
                          DOC_DONE);
                if (edits == 1) {
                    note_edits(cur_store().change);
                } else {
                    note_line_edit(2, at, static_cast<int32_t>(std::min(remove, room)),
                                   static_cast<int32_t>(text.size()),
                                   cur_store().change.serial_before,
                                   cur_store().change.serial_after);
                }
            }
            if (edits > 1) note_change(2, 0);
            catch_up();
            const Fresh fresh = lex_afresh(syntax);
            for (int32_t n = 1; n <= cur_store().line_count; n++) {
                SCOPED_TRACE("step " + std::to_string(step) + " line " + std::to_string(n));
                ASSERT_EQ(start_state(n), fresh.states[static_cast<std::size_t>(n - 1)]);
                const Line* l = line_at(n);
                // The classic syntax's flags follow F5 only.
                if (syntax == syntax_classic) continue;
                ASSERT_EQ(l->live_no_code, fresh.no_code[static_cast<std::size_t>(n - 1)]);
                ASSERT_EQ(l->live_moves, fresh.moves[static_cast<std::size_t>(n - 1)]);
            }
            ASSERT_EQ(cur_analysis().state.end_carry, fresh.states.back()) << "step " << step;
        }
    }
}

} // namespace
