// Find, replace and repeat on the in-memory console.
#include "analysis/filters.h"
#include "analysis/lexer.h"
#include "screen/cursor.h"
#include "screen/rows.h"
#include "screen/view.h"
#include "shell/edit.h"
#include "shell/editor.h"
#include "shell/find.h"
#include "shell/loop.h"
#include "store/alloc.h"
#include "store/lines.h"
#include "support/editor.h"

#include "support/codes.h"
#include <cctype>
#include <string>

using namespace testing_support;

namespace {

// Each test types keys at the editor as a user would and then compares cursor, screen rows,
// document text, colour codes and the saved flag with exact expected values. Most go through
// quick(), which queues a Ctrl-Q command with its replies and runs the queue; Ctrl-L then repeats
// the last search or replacement. A repeat depends on state left by the earlier command, so the
// order of the run_keys calls within a test matters. Cursor columns count from 1 and cursor
// indexes from 0. Text starts at screen column 7, rows 2 to 24 hold the document and row 25 the
// messages.
const std::string not_found = " Search string not found!   Press any key to continue...";

// Queues Ctrl-Q, the command letter and one reply (then Enter) per prompt,
// and runs them; `then` is queued after, e.g. the key a notice waits for.
// Find and replace are given options after a search text: those given, or
// U (either case) and for replace N (without asking), unless told.
void quick(char letter, std::initializer_list<std::string> replies,
           std::initializer_list<int> then = {}, const char* options = nullptr) {
    // A control code is turned back into its letter first: ctrl('F') is 6, 6 + 64 is 'F', and that
    // lowers to 'f'. Ctrl-Q Ctrl-F, Ctrl-Q F and Ctrl-Q f thus get the same options reply below.
    const int command = std::tolower(letter < 32 ? letter + 64 : letter);
    console::push_keys({ctrl('Q'), letter});
    // One Enter per reply, so an empty string in the list still answers its prompt, with Enter
    // alone.
    for (const std::string& r : replies) {
        console::push_text(r);
        console::push_keys({ENTER});
    }
    // The command is tested before the first reply is read, so a command without prompts may pass
    // an empty list, as quick('s', {}) does; find and replace need at least one reply. A null
    // options pointer means the defaults, while "" types nothing before Enter and so asks for no
    // options at all.
    if ((command == 'f' || command == 'a') && !std::data(replies)[0].empty()) {
        console::push_text(options ? options : command == 'a' ? "UN" : "U");
        console::push_keys({ENTER});
    }
    // These keys come after the options and their Enter, so they reach whatever the command asks
    // next: a notice, or the questions of a replacement.
    console::push_keys(then);
    run_keys({});
}

// The string is built from the stored length and not up to a terminator, so NUL bytes in a line
// would be kept and compared.
std::string text_of(int32_t n) {
    const Line* l = line_at(n);
    return std::string(line_text(l), line_len(l));
}

// n lines "(l1)", "(l2)", ..., with `special` put in as the given lines.
std::string numbered(int n, std::initializer_list<std::pair<int, std::string>> special = {}) {
    std::string doc;
    for (int i = 1; i <= n; i++) {
        std::string line = "(l" + std::to_string(i) + ")";
        // The list is searched for each line, and the last entry with a matching number wins.
        // Entries with numbers outside 1 to n have no effect.
        for (const auto& s : special)
            if (s.first == i) line = s.second;
        doc += line + "\n";
    }
    return doc;
}

// SetUp runs once per test, not once per table row, so the tests that loop over cases call reset()
// again at the start of each pass.
class Search : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
};

const char* const four_lines = "(defun foo (x)\n  (Foo x))\n; FOO in a comment\n(bar)\n";

TEST_F(Search, FindStartsUnderTheCursorAndRepeatStartsAfterIt) {
    open_text(four_lines);
    quick('f', {"FOO"});
    EXPECT_EQ(cur_view().cursor.row, 1);
    EXPECT_EQ(cur_view().cursor.col, 8);
    // The top row gives the document's line number and the column, not the window row; the two
    // happen to be equal here.
    EXPECT_EQ(row_span(1, 1, 8), "   1:8  ");
    EXPECT_EQ(cur_shell().last_search_kind, 1);
    quick('F', {"foo"}); // the match under the cursor is found again
    EXPECT_EQ(cur_view().cursor.row, 1);
    EXPECT_EQ(cur_view().cursor.col, 8);
    run_keys({ctrl('L')});
    EXPECT_EQ(cur_view().cursor.row, 2);
    EXPECT_EQ(cur_view().cursor.col, 4);
    run_keys({ctrl('L')});
    EXPECT_EQ(cur_view().cursor.row, 3);
    EXPECT_EQ(cur_view().cursor.col, 3);
    // Finding is no edit: the saved flag and the text are as they were after opening.
    EXPECT_EQ(cur_store().saved, 1);
    EXPECT_EQ(document_text(), "(defun foo (x)\n  (Foo x))\n; FOO in a comment\n(bar)");
}

TEST_F(Search, NoMatchAnywhereTellsTheUserAndMovesNothing) {
    open_text(four_lines);
    run_keys({0, DOWN, 0, DOWN, 0, RIGHT, 0, RIGHT, 0, RIGHT}); // line 3, after its FOO
    // The three text rows are kept so that the failed search can be shown to have redrawn them
    // unchanged.
    std::string window = row(2) + row(3) + row(4);
    // No key is queued for the notice, so the run ends while it still waits and row 25 can be read
    // with the notice on it.
    quick(ctrl('F'), {"fox"}); // neither after the cursor nor before it; the notice waits
    EXPECT_EQ(row(25).substr(0, not_found.size()), not_found);
    EXPECT_EQ(cur_view().cursor.row, 3);
    EXPECT_EQ(cur_view().cursor.col, 4);
    EXPECT_EQ(row(2) + row(3) + row(4), window);
    quick('f', {"fox"}, {' '});                 // again, with the key the notice waits for
    EXPECT_EQ(cur_shell().last_search_kind, 1); // set whether or not there was a match
    EXPECT_EQ(row(25).find("Search string"), std::string::npos);
    EXPECT_EQ(cur_view().cursor.row, 3);
    EXPECT_EQ(cur_view().cursor.col, 4);
}

// The prompt offers the last search text, so it takes three Backspaces, one for each letter of
// "foo", to leave an empty reply. The find then counts as the last search, and Ctrl-L repeats it
// with an empty string, which ends in the notice and not in a match.
TEST_F(Search, EmptyFindEmptiesTheStringAndRepeatThenFindsNothing) {
    open_text(four_lines);
    quick('f', {"foo"});
    run_keys({ctrl('Q'), 'f', BACKSPACE, BACKSPACE, BACKSPACE, ENTER}); // the offered "foo" erased
    EXPECT_EQ(cur_shell().search_text, "");
    EXPECT_EQ(cur_view().cursor.col, 8);
    EXPECT_EQ(cur_shell().last_search_kind, 1);
    console::push_keys({ctrl('L')});
    run_keys({});
    EXPECT_EQ(row(25).substr(0, not_found.size()), not_found);
}

// With no earlier search there is nothing to repeat, so Ctrl-L must not even show the notice.
TEST_F(Search, RepeatBeforeAnySearchDoesNothing) {
    open_text(four_lines);
    run_keys({ctrl('L')});
    EXPECT_EQ(cur_view().cursor.col, 1);
    EXPECT_EQ(cur_view().cursor.row, 1);
    EXPECT_EQ(row(25).find("Search"), std::string::npos);
}

TEST_F(Search, StartPastTheEndOfTheLineGoesOnWithTheNextLine) {
    // Line 1 is "ab" in a block of three bytes: a sanitizer build catches a
    // read of the cursor line past its terminator.
    open_text("ab\nxab\n");
    // Six steps from column 1 lead beyond column 3, the place right after "ab", so the start of
    // the search lies outside the text of the line.
    for (int i = 0; i < 6; i++)
        console::push_keys({0, RIGHT});
    run_keys({});
    quick('f', {"ab"});
    EXPECT_EQ(cur_view().cursor.row, 2);
    EXPECT_EQ(cur_view().cursor.col, 2);
    run_keys({0, HOME, 0, UP, 0, END}); // right after the last character
    ASSERT_EQ(cur_view().cursor.col, 3);
    run_keys({ctrl('L')});
    EXPECT_EQ(cur_view().cursor.row, 2);
    EXPECT_EQ(cur_view().cursor.col, 2);
}

// The length is given because a string built from the literal alone would end at the first NUL.
// The eight bytes are a, NUL, b, NUL, f, o, o and the line break, so foo starts at index 4, column
// 5.
TEST_F(Search, NulBytesInALineAreMatchedOver) {
    open_text(std::string("a\0b\0foo\n", 8));
    quick('f', {"FOO"});
    EXPECT_EQ(cur_view().cursor.col, 5);
}

TEST_F(Search, MatchInsideTheWindowKeepsIt) {
    open_text(numbered(50, {{10, "(find me)"}, {23, "(me too)"}}));
    quick('f', {"me"});
    EXPECT_EQ(top_number(), 1);
    EXPECT_EQ(cur_view().cursor.row, 10);
    EXPECT_EQ(cur_view().cursor.col, 7);
    run_keys({ctrl('L')}); // the last window row is inside too
    EXPECT_EQ(top_number(), 1);
    EXPECT_EQ(cur_view().cursor.row, 23);
    EXPECT_EQ(cur_view().cursor.col, 2);
}

TEST_F(Search, MatchBelowTheWindowBecomesTheTopRow) {
    open_text(numbered(60, {{24, "(just below)"}, {55, "(far below)"}}));
    quick('f', {"below"});
    EXPECT_EQ(top_number(), 24);
    EXPECT_EQ(cur_view().cursor.row, 1);
    EXPECT_EQ(cur_view().cursor.col, 7);
    EXPECT_EQ(row_span(2, 1, 18), "  24: (just below)");
    EXPECT_EQ(row_span(3, 1, 11), "  25: (l25)");
    run_keys({ctrl('L')});
    EXPECT_EQ(top_number(), 55);
    EXPECT_EQ(cur_view().rows_shown, 6); // the window runs to the end of the document
    EXPECT_EQ(cur_view().cursor.row, 1);
    EXPECT_EQ(cur_view().cursor.col, 6);
    EXPECT_EQ(row_span(2, 1, 17), "  55: (far below)");
    // The cursor is on window row 1, yet the top row shows 55, the number of the line in the
    // document.
    EXPECT_EQ(row_span(1, 1, 8), "  55:6  ");
}

TEST_F(Search, HiddenLinesAreSearchedAndKeepTheirRowsWithoutCompress) {
    open_text("(a)\n; find\n(b)\n");
    run_keys({0, F7}); // COM hides line 2, which still takes its row
    quick('f', {"find"});
    EXPECT_EQ(cur_view().cursor.row, 2);
    EXPECT_EQ(cur_view().cursor.col, 3);
    EXPECT_EQ(cursor_number(), 2);
}

// Under COM and COMPRESS the comment lines 2, 3, 5 and 40 have no rows: the
// window shows lines 1, 4, 6, 7, ... on rows 1, 2, 3, 4, ...
std::string compressed_doc() {
    return numbered(60, {{2, "; c2 target"},
                         {3, "; c3 target"},
                         {4, "(x target)"},
                         {5, "; c5"},
                         {40, "; hidden target"},
                         {41, "(l41 target)"}});
}

TEST_F(Search, UnderCompressAVisibleMatchGetsItsOwnRow) {
    open_text(compressed_doc());
    run_keys({0, F7, 0, F9});
    ASSERT_EQ(cur_view().row_number[1], 4);
    quick('f', {"(x"});
    EXPECT_EQ(cur_view().cursor.row, 2);
    EXPECT_EQ(cursor_number(), 4);
    EXPECT_EQ(cur_view().cursor.col, 1);
    EXPECT_EQ(top_number(), 1);
}

// A match in a line without a row shows the cursor on the next visible line but with the column of
// the match. The match itself is kept in rowless_match, and a repeat goes on from there as long as
// the cursor has not moved.
TEST_F(Search, UnderCompressAHiddenMatchPutsTheCursorOnTheNextVisibleLine) {
    open_text(compressed_doc());
    run_keys({0, F7, 0, F9});
    quick('f', {"target"}); // found in hidden line 2, inside the window's range
    EXPECT_EQ(top_number(), 1);
    EXPECT_EQ(cur_view().cursor.row, 2);
    EXPECT_EQ(cursor_number(), 4);
    EXPECT_EQ(cur_view().cursor.col, 6);
    // Repeats go on from the hidden match, so hidden line 3 and the start of
    // line 4 are not skipped.
    run_keys({ctrl('L')});
    EXPECT_EQ(cur_view().cursor.row, 2);
    EXPECT_EQ(cur_view().cursor.col, 6);
    EXPECT_EQ(cur_shell().rowless_match.at.number, 3);
    run_keys({ctrl('L')});
    EXPECT_EQ(cursor_number(), 4);
    // Column 4 lies left of the cursor's column 6, so a repeat that started from the cursor would
    // have missed this match.
    EXPECT_EQ(cur_view().cursor.col, 4);
    run_keys({ctrl('L')}); // hidden line 40, below the window
    EXPECT_EQ(top_number(), 41);
    EXPECT_EQ(cur_view().cursor.row, 1);
    EXPECT_EQ(cursor_number(), 41);
    EXPECT_EQ(cur_view().cursor.col, 10);
    run_keys({ctrl('L')});
    EXPECT_EQ(cursor_number(), 41);
    EXPECT_EQ(cur_view().cursor.col, 6);
    run_keys({0, HOME, ctrl('L')}); // the cursor moved: the repeat starts from it
    EXPECT_EQ(cur_view().cursor.col, 6);
}

TEST_F(Search, UnderCompressAHiddenLastMatchIsFoundAgainOnlyByWrapping) {
    open_text("(a)\n(b)\n; end target\n");
    run_keys({0, F7, 0, F9});
    quick('f', {"target"}); // no visible line after it: the window ends on line 2
    EXPECT_EQ(cursor_number(), 2);
    // The row must stay within the rows shown, although the found line has none.
    EXPECT_GE(cur_view().cursor.row, 1);
    EXPECT_LE(cur_view().cursor.row, cur_view().rows_shown);
    EXPECT_EQ(row(25).find("wrapped"), std::string::npos);
    run_keys({ctrl('L')});
    EXPECT_EQ(cur_shell().rowless_match.at.number, 3);
    EXPECT_NE(row(25).find(" Search wrapped. "), std::string::npos);
}

TEST_F(Search, UnderCompressTheReplacementGoesIntoTheHiddenFoundLine) {
    open_text(compressed_doc());
    run_keys({0, F7, 0, F9});
    quick('a', {"target", "goal"});
    EXPECT_EQ(text_of(2), "; c2 goal");
    EXPECT_EQ(text_of(3), "; c3 target");
    EXPECT_EQ(cursor_number(), 4);
    EXPECT_EQ(cur_store().saved, 0);
    run_keys({ctrl('L')});
    EXPECT_EQ(text_of(3), "; c3 goal");
    EXPECT_EQ(text_of(4), "(x target)");
    run_keys({ctrl('L')});
    EXPECT_EQ(text_of(4), "(x goal)");
    run_keys({ctrl('L')});
    EXPECT_EQ(text_of(40), "; hidden goal");
    EXPECT_EQ(text_of(41), "(l41 target)");
    EXPECT_EQ(cursor_number(), 41);
    run_keys({ctrl('L')});
    EXPECT_EQ(text_of(41), "(l41 goal)");
    check_list();
}

TEST_F(Search, ARepeatedReplaceGoesOnAfterTheReplacement) {
    open_text("(x foo y)\n(foo)\n");
    run_keys({0, RIGHT});
    quick('a', {"FOO", "foobar"});
    EXPECT_EQ(text_of(1), "(x foobar y)");
    EXPECT_EQ(cur_view().cursor.col, 4); // on the first character of the replacement
    EXPECT_EQ(cur_store().saved, 0);
    // Kind 2 makes Ctrl-L repeat a replacement; a find leaves 1.
    EXPECT_EQ(cur_shell().last_search_kind, 2);
    // The star in the top row goes with the saved flag having dropped to 0.
    EXPECT_EQ(row_span(1, 43, 1), "*");
    EXPECT_EQ(row_span(2, 7, 12), "(x foobar y)");
    run_keys({ctrl('L')});
    EXPECT_EQ(text_of(1), "(x foobar y)");
    EXPECT_EQ(text_of(2), "(foobar)");
    EXPECT_EQ(row_span(3, 7, 8), "(foobar)");
    check_list();
}

TEST_F(Search, ARepeatNeverMatchesTheReplacementItself) {
    open_text("(defmacro noreturn (x)\n  (noreturn x))\n");
    // Whole symbols (W): the wrapped third repeat finds no noreturn in my-noreturn.
    quick('a', {"noreturn", "my-noreturn"}, {}, "WN");
    run_keys({ctrl('L'), ctrl('L')});
    EXPECT_EQ(text_of(1), "(defmacro my-noreturn (x)");
    EXPECT_EQ(text_of(2), "  (my-noreturn x))");
    EXPECT_EQ(row(25).substr(0, not_found.size()), not_found);
    check_list();
}

// The default options ignore case, so the new "foo" would match again. As the repeat starts behind
// it, the second word at column 5 is taken.
TEST_F(Search, ReplaceFooByFooRepeatedGoesOn) {
    open_text("Foo Foo\n");
    quick('a', {"Foo", "foo"});
    EXPECT_EQ(text_of(1), "foo Foo");
    run_keys({ctrl('L')});
    EXPECT_EQ(text_of(1), "foo foo");
    EXPECT_EQ(cur_view().cursor.col, 5);
    check_list();
}

// The first "o" becomes "oo", which makes "(fooo)". After Home the repeat forgets where the
// replacement ended and takes the first "o" again, at column 3; going on behind the replacement
// would have put the cursor at column 5.
TEST_F(Search, ARepeatedReplaceStartsAtTheCursorOnceItMoved) {
    open_text("(foo)\n");
    quick('a', {"o", "oo"});
    EXPECT_EQ(text_of(1), "(fooo)");
    run_keys({0, HOME, ctrl('L')});
    EXPECT_EQ(text_of(1), "(foooo)");
    EXPECT_EQ(cur_view().cursor.col, 3);
}

TEST_F(Search, ARepeatAfterTheReplacementWasUndoneStartsAtTheCursor) {
    // The undo puts the cursor back where the replace left it, but the text
    // after it is the old one: the repeat finds the match there again.
    open_text("(foo)(foo)\n");
    quick('a', {"foo", "foobar"});
    EXPECT_EQ(text_of(1), "(foobar)(foo)");
    run_keys({ctrl('U')});
    ASSERT_EQ(text_of(1), "(foo)(foo)");
    run_keys({ctrl('L')});
    EXPECT_EQ(text_of(1), "(foobar)(foo)");
    run_keys({ctrl('L')});
    EXPECT_EQ(text_of(1), "(foobar)(foobar)");
    check_list();
}

// An edit by replacement does not analyse the line again. Inserted characters get code 0, and the
// characters around them carry their codes along to their new places.
TEST_F(Search, ReplacementCodesArePlainAndTheRestKeepTheirs) {
    open_text("(a (foo) b)\n");
    const uint8_t no_code = line_at(1)->no_code;
    const uint8_t moves = line_at(1)->moves;
    quick('a', {"foo", "(z)"});
    const Line* l = line_at(1);
    ASSERT_EQ(text_of(1), "(a ((z)) b)");
    // Code 1 is at the outer parentheses and 2 at the old inner ones, at indexes 3 and 7. The new
    // parentheses at 4 and 6 have 0 until F5, which gives the one at index 4 its depth of 3.
    const unsigned char expected[] = {1, 0, 0, 2, 0, 0, 0, 2, 0, 0, 1};
    const std::vector<unsigned char> codes = codes_of(l);
    for (int i = 0; i < 11; i++)
        EXPECT_EQ(codes[i], expected[i]) << "index " << i;
    EXPECT_EQ(l->no_code, no_code);
    EXPECT_EQ(l->moves, moves);
    run_keys({0, F5}); // the analysis gives the new parentheses their depths
    EXPECT_EQ(codes_of(line_at(1))[4], 3);
}

// Unlike a find, a replacement without a match does not become the search to repeat, so the kind
// stays 0. The replacement text is remembered all the same.
TEST_F(Search, ReplaceWithoutAMatchChangesNothing) {
    open_text("(abc)\n");
    quick('a', {"zz", "y"}, {' '});
    EXPECT_EQ(text_of(1), "(abc)");
    EXPECT_EQ(cur_store().saved, 1);
    EXPECT_EQ(cur_shell().last_search_kind, 0);
    EXPECT_EQ(cur_shell().replace_text, "y");
    quick('a', {"", "y"}); // both prompts are shown; an empty search string stops
    EXPECT_EQ(text_of(1), "(abc)");
    EXPECT_EQ(cur_shell().last_search_kind, 0);
}

// Removing three characters moves the closing parenthesis from index 7 to index 4, and its depth
// code has to move with it.
TEST_F(Search, ReplaceToAnEmptyTextDeletesTheMatch) {
    open_text("(a bc d)\n");
    quick('a', {"bc ", ""});
    EXPECT_EQ(text_of(1), "(a d)");
    EXPECT_EQ(codes_of(line_at(1))[0], 1);
    EXPECT_EQ(codes_of(line_at(1))[4], 1);
    check_list();
}

// Each pass makes a different allocation fail, so the replacement is stopped at two points. Both
// times text, saved flag and search kind must be as before the command.
TEST_F(Search, ReplacementOutOfMemoryLeavesTheLineAsItWas) {
    for (long fail_at : {1L, 2L}) {
        SCOPED_TRACE("allocation " + std::to_string(fail_at) + " fails");
        reset();
        open_text("(foo)\n");
        // The count is read after open_text so that the allocations made for opening the document
        // are not among those counted here.
        alloc_seam.fail_at = alloc_seam.calls + fail_at; // counted since the last alloc_reset
        quick('a', {"foo", "bar"});
        EXPECT_NE(row(25).find("There is not enough memory"), std::string::npos);
        run_keys({2}); // an unbound code: nothing after the abandoned notice
        alloc_seam.fail_at = 0;
        EXPECT_EQ(text_of(1), "(foo)");
        EXPECT_EQ(cur_store().saved, 1);
        EXPECT_EQ(cur_shell().last_search_kind, 0);
        check_list();
    }
}

// The line grows from 633 to 600 + 11 * 63 = 1293 characters. One command and ten repeats make the
// eleven replacements, and since each new text starts with "foo", the repeats must go on behind it
// to reach them all.
TEST_F(Search, ReplacementsGrowALineBeyondEveryBuffer) {
    std::string line = std::string(600, 'x');
    for (int i = 0; i < 11; i++)
        line += "foo";
    open_text(line + "\n(next)\n");
    const std::string longer = "foo" + std::string(60, 'y');
    run_keys({0, END});
    quick('s', {}); // Ctrl-Q S: back to column 1
    quick('a', {"foo", longer});
    for (int i = 0; i < 10; i++)
        console::push_keys({ctrl('L')});
    run_keys({});
    EXPECT_EQ(line_len(line_at(1)), 600 + 11 * 63);
    std::string expected = std::string(600, 'x');
    for (int i = 0; i < 11; i++)
        expected += longer;
    EXPECT_EQ(text_of(1), expected);
    EXPECT_EQ(text_of(2), "(next)");
    // This is the first character of the eleventh replacement: ten of 63 characters lie between it
    // and column 601.
    EXPECT_EQ(cur_view().cursor.col, 601 + 10 * 63);
    check_list();
}

// ATTR_FOUND belongs to mark all; a plain find or its repeat must not leave it in the codes of any
// line.
TEST_F(Search, SearchingDoesNotMarkTheText) {
    open_text(four_lines);
    quick('f', {"foo"});
    run_keys({ctrl('L')});
    for (const Line* l = line_at(1); l != nullptr; l = next_line(l)) {
        const std::vector<unsigned char> codes = codes_of(l);
        for (int32_t i = 0; i < line_len(l); i++)
            EXPECT_NE(codes[i], ATTR_FOUND);
    }
}

// Lines for the tables below: cases of letters, UTF-8 letters, symbols
// that hold a text and a string.
const char* const table_doc = "(defun foo (x) x)\n"
                              "(DEFUN Foo-bar ()\n"
                              "  \"\xC3\x84pfel foo\" ; \xC3\x84PFEL\n"
                              "(setq x12 (list foo))\n";

TEST_F(Search, TableOfSearchesThroughTheKeys) {
    struct Case {
        const char* what;
        int32_t line, index; // where the cursor starts
        const char* text;
        const char* options;
        int32_t found_line, found_index; // 0: not found
        const char* notice;              // on the message row, or ""
    };
    const Case cases[] = {
        {"as it stands", 1, 0, "foo", "", 1, 7, ""},
        {"the case counts", 1, 0, "Foo", "", 2, 7, ""},
        {"U: either case", 1, 0, "FOO", "u", 1, 7, ""},
        {"U: UTF-8 letters too", 1, 0, "\xC3\xA4pfel", "U", 3, 3, ""},
        {"U on the upper-case form", 3, 5, "\xC3\xA4PFEL", "U", 3, 17, ""},
        {"W: inside a string", 2, 0, "foo", "W", 3, 10, ""},
        {"WU: Foo-bar is one symbol", 1, 8, "foo", "WU", 3, 10, ""},
        {"without W a part of a symbol", 1, 8, "foo", "U", 2, 7, ""},
        {"R", 1, 0, "x\\d+", "R", 4, 6, ""},
        {"R with a group", 1, 0, "(\\w+)-bar", "R", 2, 7, ""},
        {"RU", 1, 0, "defun (\\w+)-", "RU", 2, 1, ""},
        {"B", 4, 0, "foo", "B", 3, 10, ""},
        {"B from the middle of a line", 4, 19, "foo", "b", 4, 16, ""},
        {"B wraps to the end", 1, 0, "setq", "B", 4, 1, " Search wrapped. "},
        {"wraps to the start", 4, 12, "defun", "", 1, 1, " Search wrapped. "},
        {"wraps to the same line", 4, 21, "))", "", 4, 19, " Search wrapped. "},
        {"the match under the cursor", 4, 16, "foo", "", 4, 16, ""},
        {"G: from the start", 4, 0, "foo", "G", 1, 7, ""},
        {"GB: from the end", 1, 0, "foo", "GB", 4, 16, ""},
        {"found nowhere", 2, 3, "zzz", "", 0, 0, not_found.c_str()},
        {"a bad pattern", 2, 3, "(ab", "R", 0, 0, "missing closing parenthesis (column 4)"},
        {"not an option", 2, 3, "foo", "X", 0, 0, " No option X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        open_text(table_doc);
        cursor_at(c.line, c.index);
        quick('f', {c.text}, {}, c.options);
        const int32_t line = c.found_line ? c.found_line : c.line;
        const int32_t index = c.found_line ? c.found_index : c.index;
        EXPECT_EQ(cursor_number(), line);
        EXPECT_EQ(cur_view().cursor.index, index);
        if (*c.notice) {
            EXPECT_NE(row(25).find(c.notice), std::string::npos) << row(25);
        } else {
            // Cases without a notice also check that the search did not wrap unannounced or
            // needlessly.
            EXPECT_EQ(row(25).find("wrapped"), std::string::npos) << row(25);
        }
    }
}

TEST_F(Search, RepeatKeepsTheOptions) {
    open_text(table_doc);
    cursor_at(4, 19);
    quick('f', {"FOO"}, {}, "BU"); // backwards, either case
    EXPECT_EQ(cursor_number(), 4);
    EXPECT_EQ(cur_view().cursor.index, 16);
    run_keys({ctrl('L')});
    EXPECT_EQ(cursor_number(), 3);
    EXPECT_EQ(cur_view().cursor.index, 10);
    run_keys({ctrl('L')});
    EXPECT_EQ(cursor_number(), 2);
    run_keys({ctrl('L'), ctrl('L')});
    EXPECT_EQ(cursor_number(), 4); // wrapped
    EXPECT_NE(row(25).find(" Search wrapped. "), std::string::npos);
    // The options are offered again; Backspace over them, then Enter, takes none.
    run_keys({ctrl('Q'), 'f', ENTER, BACKSPACE, BACKSPACE, ENTER});
    EXPECT_EQ(cur_shell().search.options, SearchOptions{});
}

// The match found shows in its colour, over the block's, until the next key.
TEST_F(Search, TheMatchFoundShowsInItsColourUntilTheNextKey) {
    open_text(table_doc);
    quick('f', {"x)"}, {}, "");
    for (int x = 19; x <= 20; x++)
        EXPECT_EQ(attr_at(x, 2), colour_match) << "column " << x;
    EXPECT_NE(attr_at(21, 2), colour_match);
    run_keys({0, RIGHT});
    EXPECT_NE(attr_at(19, 2), colour_match);
    EXPECT_NE(attr_at(20, 2), colour_match);
}

// Without G a yes ends the command after one replacement, while a no moves on to the next match. A
// goes on without asking to the end, and Q, Escape or Ctrl-G stop and keep what was already
// replaced. Any other key, such as 'x' here, leaves the question standing. With GB the answers run
// from the last match to the first, so y, n, y, n gives "a b a b".
TEST_F(Search, TheReplaceQuestionsAnswers) {
    struct Case {
        const char* options;
        std::initializer_list<int> answers;
        const char* text;   // afterwards
        const char* notice; // on the message row, or ""
    };
    const Case cases[] = {
        {"", {'y'}, "b a a a", ""},
        {"", {'n', 'Y'}, "a b a a", ""},
        {"", {'q'}, "a a a a", ""},
        {"", {ESC}, "a a a a", ""},
        {"", {ctrl('G')}, "a a a a", ""},
        {"", {'x', 'n', 'n', 'a'}, "a a b b", " 2 replacements. "},
        {"G", {'n', 'y', 'a'}, "a b b b", " 3 replacements. "},
        {"G", {'y', 'q'}, "b a a a", " 1 replacement. "},
        {"G", {'n', 'n', 'n', 'n'}, "a a a a", " 0 replacements. "},
        {"GB", {'y', 'n', 'y', 'n'}, "a b a b", " 2 replacements. "},
        {"N", {}, "b a a a", ""},
        {"GN", {}, "b b b b", " 4 replacements. "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.options) + " " + c.text);
        reset();
        open_text("a a a a\n");
        quick('a', {"a", "b"}, c.answers, c.options);
        EXPECT_EQ(text_of(1), c.text);
        if (*c.notice) {
            EXPECT_NE(row(25).find(c.notice), std::string::npos) << row(25);
        }
        // A command that replaced nothing must leave the document counted as saved, even if
        // questions were asked.
        EXPECT_EQ(cur_store().saved, std::string(c.text) == "a a a a" ? 1 : 0);
    }
}

TEST_F(Search, TheQuestionWaitsOnTheMessageRow) {
    open_text("(a b a)\n");
    // The keys answer the prompts for text, replacement and options and then run out, so the
    // command is caught at its question. It is called directly, without Ctrl-Q A.
    const Stopped s =
        stop_when_keys_run_out({'b', ENTER, 'x', ENTER, ENTER}, [] { replace_command(); });
    ASSERT_TRUE(s.ran_out);
    // The captured rows count from 0, so entry 24 is screen row 25.
    EXPECT_EQ(s.rows[24].substr(0, 29), " Replace (Y/N/A=all/Q=quit)? ");
    EXPECT_EQ(text_of(1), "(a b a)");
}

// In a replacement \1 and \2 stand for groups, \0 for the whole match and \n for a line break; in
// a pattern \n can match the break between two lines and so join them.
TEST_F(Search, PatternReplacementsWithGroupsAndLineBreaks) {
    struct Case {
        const char* doc;
        const char* pattern;
        const char* with;
        const char* text; // afterwards
    };
    // The pattern x* matches the empty text at each of the six places in and around "(abc)", so
    // six dashes go in. The search must move on after an empty match, or it would never end.
    const Case cases[] = {
        {"(a=1 b=22)\n(c=3)\n", "(\\w)=(\\d+)", "\\2=\\1", "(1=a 22=b)\n(3=c)"},
        {"(abc)\n", "x*", "-", "-(-a-b-c-)-"},
        {"(a b)\n", "\\s", "\\n", "(a\nb)"},
        {"(a\nb)\n(c)\n", "a\\n", "a ", "(a b)\n(c)"},
        {"(\xC3\x84pfel)\n", "(?i)\xC3\xA4(\\w+)", "[\\1\\0]", "([pfel\xC3\x84pfel])"},
        {"one\\two\n", "\\\\", "\\\\\\\\", "one\\\\two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        reset();
        open_text(c.doc);
        quick('a', {c.pattern, c.with}, {}, "RGN");
        EXPECT_EQ(document_text(), c.text);
        check_list();
    }
}

// The first pattern takes in a line break and the second match is replaced by text with one. Under
// COM both are refused as a whole, with a message and no partial change.
TEST_F(Search, UnderComOrMatAReplacementThatChangesLinesIsRefused) {
    for (const char* pattern : {"a\\n", "b"}) {
        SCOPED_TRACE(pattern);
        reset();
        open_text("(a\nb)\n; c\n");
        run_keys({0, F7});
        quick('a', {pattern, "x\\n"}, {}, "RGN");
        EXPECT_EQ(document_text(), "(a\nb)\n; c");
        EXPECT_NE(row(25).find("while COM or MAT"), std::string::npos) << row(25);
    }
    // One that keeps the lines is made, in hidden lines too.
    quick('a', {"c", "d"}, {}, "GN");
    EXPECT_EQ(document_text(), "(a\nb)\n; d");
}

// The pattern has one group, so \2 names nothing. The command stops before any edit and leaves no
// replacement to repeat.
TEST_F(Search, AReplacementNamingAGroupThePatternLacksIsRefused) {
    open_text("(ab)\n");
    quick('a', {"(a)b", "\\2"}, {}, "RN");
    EXPECT_EQ(text_of(1), "(ab)");
    EXPECT_EQ(cur_shell().last_search_kind, 0);
    EXPECT_NE(row(25).find("2"), std::string::npos) << row(25);
}

TEST_F(Search, AReplaceAllIsOneUndoStep) {
    // Without asking, and asking with A=all at the first match.
    for (bool ask : {false, true}) {
        SCOPED_TRACE(ask ? "asking" : "without asking");
        reset();
        open_text(numbered(40, {{3, "(foo foo)"}, {30, "(x foo)"}, {39, "(foo)"}}));
        if (ask)
            quick('a', {"foo", "(bar\\nbaz)"}, {'a'}, "RG");
        else
            quick('a', {"foo", "(bar\\nbaz)"}, {}, "RGN");
        EXPECT_EQ(cur_store().line_count, 44);
        EXPECT_EQ(text_of(3), "((bar");
        EXPECT_EQ(text_of(4), "baz) (bar");
        EXPECT_NE(row(25).find(" 4 replacements. "), std::string::npos) << row(25);
        run_keys({ctrl('U')});
        // The document text has no final line break while numbered() ends in one, so the expected
        // string is cut to the same length. The line count below makes sure that nothing is
        // missing at the end.
        EXPECT_EQ(document_text(), numbered(40, {{3, "(foo foo)"}, {30, "(x foo)"}, {39, "(foo)"}})
                                       .substr(0, document_text().size()));
        EXPECT_EQ(cur_store().line_count, 40);
        // Undoing the whole step also brings back the saved state, not just the text.
        EXPECT_EQ(cur_store().saved, 1);
        run_keys({ctrl('Q'), 'u'}); // and one redo
        EXPECT_EQ(cur_store().line_count, 44);
        check_list();
    }
}

// Lines rebuilt in one pass, each changed line once: undone in one step too.
TEST_F(Search, AReplaceAllThatKeepsTheLinesIsOneUndoStep) {
    const std::string doc = numbered(30, {{2, "(foo foo)"}, {29, "(foo)"}});
    open_text(doc);
    quick('a', {"foo", "quux"}, {}, "GN");
    EXPECT_EQ(text_of(2), "(quux quux)");
    EXPECT_EQ(text_of(29), "(quux)");
    EXPECT_EQ(cursor_number(), 29); // on the last replacement
    EXPECT_EQ(cur_view().cursor.index, 1);
    run_keys({ctrl('U')});
    EXPECT_EQ(document_text() + "\n", doc);
    EXPECT_EQ(cur_store().saved, 1);
    check_list();
}

} // namespace
