// The analysis after a change, from the changed line until the states agree,
// gives what a whole analysis gives.
#include "analysis/analyse.h"
#include "analysis/syntax.h"
#include "store/document.h"
#include "store/lines.h"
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
    for (Line* l = line_head->next; l != nullptr; l = l->next) {
        const std::vector<unsigned char> codes = codes_of(l);
        s.attrs.emplace_back(reinterpret_cast<const char*>(codes.data()), l->len);
        const LexCarry& c = l->lex_start;
        s.states.emplace_back(c.depth, c.mode, c.block, c.skip);
        s.no_code.push_back(l->live_no_code);
    }
    return s;
}

// Runs what waits, the way the editor does it: the window first, the rest in steps.
void catch_up() {
    int32_t a, b;
    reanalyse(20, 64, line_head->next, 1, &a, &b);
    while (reanalysis_pending())
        reanalyse(0, 64, line_head->next, 1, &a, &b);
}

TEST(Reanalyse, AfterRandomEditsAgreesWithAWholeAnalysis) {
    // Pieces that open and close strings, comments, brackets and datum
    // comments, so edits change what follows by a line or by everything.
    const char* pieces[] = {"(",  ")",  "[",  "]", "{",  "}", "\"", "\\",   "#|",
                            "|#", "#;", "#_", ";", "\n", "a", " ",  "#\\(", "|"};
    for (int syntax : {syntax_scheme, syntax_clojure, syntax_elisp, syntax_classic}) {
        SCOPED_TRACE(syntax_word(syntax));
        reset();
        forced_syntax = syntax;
        std::string doc;
        for (int i = 0; i < 40; i++)
            doc += "(def f" + std::to_string(i) + " [x] {:a \"s\"} ; c\n  (g x))\n";
        open_text(doc, "doc.txt");
        std::mt19937 rng(1234 + syntax);
        for (int step = 0; step < 300; step++) {
            const int32_t n = 1 + static_cast<int32_t>(rng() % line_count);
            Line* line = line_from(line_head->next, 1, n);
            const int32_t at = line->len == 0 ? 0 : static_cast<int32_t>(rng() % (line->len + 1));
            const std::size_t remove = rng() % 3;
            const std::string text = rng() % 3 ? pieces[rng() % std::size(pieces)] : "";
            doc_change_clear();
            if (doc_edit(DocPos{line, n, at}, remove, text.data(), text.size()) != DOC_DONE)
                continue;
            note_change(doc_change.number, doc_change.added);
            catch_up();
            const Snapshot live = take();
            analyse_document(line_head->next, 0);
            const Snapshot whole = take();
            ASSERT_EQ(live.states, whole.states) << "step " << step;
            if (syntax != syntax_classic) {
                ASSERT_EQ(live.attrs, whole.attrs) << "step " << step;
                ASSERT_EQ(live.no_code, whole.no_code) << "step " << step;
            }
        }
    }
}

} // namespace
