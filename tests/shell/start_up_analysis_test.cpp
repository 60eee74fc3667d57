// The analysis of a document beyond its first window runs while no key
// waits: keys meanwhile are answered at once, what needs lines it has not
// reached takes it there first, and the end is what a whole pass gives.
#include "analysis/analyse.h"
#include "analysis/filters.h"
#include "analysis/lexer.h"
#include "screen/rows.h"
#include "screen/view.h"
#include "shell/loop.h"
#include "shell/nesting.h"
#include "shell/startup.h"
#include "store/lines.h"
#include "support/analysed.h"
#include "support/codes.h"
#include "support/editor.h"

#include <functional>
#include <string>
#include <vector>

using namespace testing_support;

namespace {

// Some thousand lines, with a string and a block comment running over the
// end of the first window, and "needle" near the end.
std::string long_document() {
    std::string doc = "(defun f ()\n";
    for (int i = 2; i < 3000; i++) {
        if (i == 20) doc += "  \"a string\n";
        if (i == 30) doc += "  over lines\"\n";
        if (i == 40) doc += "#| a block\n";
        if (i == 50) doc += "  comment |#\n";
        doc += i == 2900 ? "  (needle)\n" : "  (g " + std::to_string(i) + ")\n";
    }
    return doc + ")\n";
}

// The editor on the document as start-up leaves it, the first window shown.
void start(const std::string& leaf) {
    static const std::string doc = long_document();
    reset();
    std::string path = write_temp(leaf, doc);
    start_editor(path.c_str());
}

// Every key queued is done as the command loop does it when keys come
// faster than the analysis: nothing is analysed between them.
void keys_at_once(std::initializer_list<int> keys, const std::string& text = "") {
    console::push_keys(keys);
    console::push_text(text);
    while (console::keys_pending() > 0)
        dispatch_key(console::getch());
}

std::vector<std::string> screen() {
    std::vector<std::string> rows;
    for (int y = 1; y <= console::rows(); y++) {
        std::string r = row(y);
        for (int x = 1; x <= console::cols(); x++)
            r += static_cast<char>(attr_at(x, y));
        rows.push_back(r);
    }
    return rows;
}

TEST(StartUpAnalysis, AKeyIsAnsweredBeforeTheRestIsAnalysed) {
    start("doc.el");
    ASSERT_EQ(analysis_front(), cur_view().text_rows + 1);
    keys_at_once({'x', 0, DOWN});
    EXPECT_EQ(std::string(line_text(line_at(1)), 3), "x(d");
    EXPECT_NE(row(2).find(" x(defun"), std::string::npos);
    EXPECT_EQ(cursor_number(), 2);
    EXPECT_NE(analysis_front(), 0) << "the keys did not wait for the whole document";
    run_keys({});
    EXPECT_EQ(analysis_front(), 0);
    const auto live = every_line(states | codes | live_flags);
    analyse_document(0);
    EXPECT_EQ(first_difference(live, every_line(states | codes | live_flags)), 0);
}

// The command loop draws a key's result before it goes on with the
// analysis, so the key shows at once however long the rest takes.
TEST(StartUpAnalysis, AKeysResultIsDrawnBeforeTheAnalysisGoesOn) {
    start("doc.el");
    static std::vector<int32_t> fronts; // the analysis' front at each draw
    fronts.clear();
    console::con.idle_hook = [] {
        fronts.push_back(analysis_front());
        draw_waiting_rows();
    };
    run_keys({0, DOWN});
    console::con.idle_hook = draw_waiting_rows;
    EXPECT_EQ(cursor_number(), 2);
    ASSERT_FALSE(fronts.empty());
    EXPECT_NE(fronts.front(), 0) << "the key waited for the whole analysis";
    EXPECT_EQ(analysis_front(), 0);
}

// Commands given before the analysis is done leave the screen and the
// lines as they leave them after it.
TEST(StartUpAnalysis, CommandsMeanwhileSeeWhatAWholeAnalysisGives) {
    struct Case {
        const char* what;
        std::initializer_list<int> keys;
        const char* text; // typed after the keys
        bool finishes;    // the command needs every line
    };
    const Case cases[] = {
        {"goto end", {ctrl('Q'), 'c'}, "", true},
        {"pages down past the front", {0, PGDN, 0, PGDN, 0, PGDN}, "", false},
        {"COM", {0, F7}, "", true},
        {"MAT", {0, F8}, "", true},
        {"COMPRESS", {0, F9}, "", true},
        {"a search far away", {ctrl('Q'), 'f'}, "needle\r\r", false},
        {"mark all", {ctrl('Q'), 'v'}, "g 2\r", true},
        {"the partner of the first bracket", {ctrl('Q'), ']'}, "", true},
        {"the form around the cursor", {ctrl('K'), 't'}, "", true},
        {"the first problem", {ctrl('Q'), 'p'}, " ", true}, // the key for a notice
        {"an edit before the front, then the end", {'"', ctrl('Q'), 'c'}, "", true},
        {"an edit before the front, then pages", {'"', 0, PGDN, 0, PGDN}, "", false},
    };
    for (const char* leaf : {"doc.el", "doc.lisp", "doc.lsp"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(leaf) + ": " + c.what);
            // A classic edit keeps the old codes below it until F5, where
            // the analysis had reached.
            const bool edits = *c.keys.begin() == '"';
            if (edits && std::string(leaf) == "doc.lsp") continue;
            start(leaf);
            finish_start_up();
            keys_at_once(c.keys, c.text);
            run_keys({});
            const auto after_whole = screen();
            const auto lines = every_line(edits ? states | codes | live_flags : everything);

            start(leaf);
            keys_at_once(c.keys, c.text);
            EXPECT_EQ(analysis_front() == 0, c.finishes);
            run_keys({});
            EXPECT_EQ(screen(), after_whole);
            EXPECT_EQ(first_difference(every_line(edits ? states | codes | live_flags : everything),
                                       lines),
                      0);
        }
    }
}

TEST(StartUpAnalysis, OpeningAtALineFarDownShowsItAnalysed) {
    start("doc.lisp");
    finish_start_up();
    open_at(2000, 0);
    const auto whole = screen();
    start("doc.lisp");
    open_at(2000, 0);
    EXPECT_NE(analysis_front(), 0);
    EXPECT_EQ(screen(), whole);
}

} // namespace

// In classic syntax every line keeps the colours it showed until F5, also
// when the analysis after an edit runs in slices that stop anywhere and the
// states of all the lines after the edit change.
TEST(StartUpAnalysis, ClassicColoursStayThroughAnAnalysisInSlices) {
    std::string doc;
    for (int i = 1; i <= 100000; i++)
        doc += "  (g " + std::to_string(i) + ")\n";
    reset();
    start_editor(write_temp("doc.lsp", doc).c_str());
    run_keys({});
    ASSERT_EQ(analysis_front(), 0);
    std::vector<std::vector<unsigned char>> before;
    for (const Line* l = line_at(1); l != nullptr; l = next_line(l))
        before.push_back(codes_of(l));
    keys_at_once({}, "(");
    int slices = 0;
    while (analysis_waits()) {
        analyse_some();
        slices++;
    }
    EXPECT_GT(slices, 1) << "the analysis ran in one go";
    int32_t n = 2;
    for (const Line* l = line_at(2); l != nullptr; l = next_line(l), n++)
        if (codes_of(l) != before[static_cast<std::size_t>(n - 1)]) break;
    EXPECT_EQ(n, cur_store().line_count + 1) << "line " << n << " shows the colours after the edit";
}
