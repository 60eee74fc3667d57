// The first screen, the bars, the row table under the filters and the view
// toggles, checked cell by cell on the in-memory console.
#include "analysis/filters.h"
#include "analysis/lexer.h"
#include "screen/colours.h"
#include "screen/cursor.h"
#include "screen/rows.h"
#include "screen/status.h"
#include "screen/view.h"
#include "shell/loop.h"
#include "store/alloc.h"
#include "store/kept_codes.h"
#include "store/lines.h"
#include "support/codes.h"
#include "support/editor.h"
#include <cstring>

using namespace testing_support;

namespace {

constexpr unsigned char BAR = 0x17;
constexpr unsigned char TEXT = 0x02;
constexpr unsigned char NUMBER = 0x01;
constexpr unsigned char HIDDEN_NUMBER = 0x08;

// Line kinds for the filters: 1 and 5 are comments/blank, 2 and 4 are
// balanced one-line forms, 3 opens a form that 6 closes.
const char* const filter_doc = "; header comment\n" // 1 no code
                               "(setq a 1)\n"       // 2 matched
                               "(defun f (x)\n"     // 3 opens
                               "  (print x))\n"     // 4 closes one level... depth 1 -> 0: drop 1
                               "\n"                 // 5 blank
                               "(g 2)\n";           // 6 matched

// What the status line shows of a name in `width` columns.
std::string shown_name(const std::string& name, std::size_t width) {
    if (name.size() <= width) return name + std::string(width - name.size(), ' ');
    return "\u2026" + name.substr(name.size() - (width - 1));
}

class Screen : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
};

TEST_F(Screen, FirstScreenLaysOutBarsGutterAndText) {
    std::string path = write_temp("square.lsp", "(defun sq (x) (* x x))\n; note\n\"str\"\n");
    open_path(path.c_str());
    // Status line: position, Insert, no modified mark, the name from column 45.
    EXPECT_EQ(row_span(1, 1, 8), "   1:1  ");
    EXPECT_EQ(row_span(1, 20, 6), "Insert");
    EXPECT_EQ(ch_at(43, 1), ' ');
    EXPECT_EQ(row_span(1, 45, 36), shown_name(path, 36));
    for (int x = 1; x <= 80; x++)
        EXPECT_EQ(attr_at(x, 1), BAR) << "status column " << x;
    // Mode line.
    EXPECT_EQ(row_span(25, 30, 14), "Editing: FULL ");
    EXPECT_EQ(row_span(25, 50, 7), "Hidden:");
    EXPECT_EQ(row_span(25, 58, 16), std::string(16, ' '));
    for (int x = 1; x <= 80; x++)
        EXPECT_EQ(attr_at(x, 25), BAR) << "mode column " << x;
    // Text window: gutter "%4i:" in the number colour, text from column 7.
    EXPECT_EQ(row_span(2, 1, 6), "   1: ");
    EXPECT_EQ(attr_at(1, 2), NUMBER);
    EXPECT_EQ(row_span(2, 7, 22), "(defun sq (x) (* x x))");
    EXPECT_EQ(attr_at(7, 2), 14);           // depth 1: yellow
    EXPECT_EQ(attr_at(8, 2), TEXT);         // plain code
    EXPECT_EQ(attr_at(17, 2), 9);           // depth 2: light blue
    EXPECT_EQ(attr_at(28, 2), 14);          // closing depth 1
    EXPECT_EQ(attr_at(7, 3), 0x08);         // comment
    EXPECT_EQ(attr_at(7, 4), 0x07);         // string
    EXPECT_EQ(row_span(5, 1, 6), "      "); // beyond the document: blank
    // The cursor waits on line 1, column 1 of the text.
    EXPECT_EQ(console::wherex(), 7);
    EXPECT_EQ(console::wherey(), 1);
}

TEST_F(Screen, NoArgumentGivesOneEmptyLineNamedNoname) {
    open_path(nullptr);
    EXPECT_EQ(cur_store().line_count, 1);
    EXPECT_EQ(cur_store().file_name, "noname.lsp");
    EXPECT_EQ(row_span(1, 45, 36), "noname.lsp" + std::string(26, ' '));
    EXPECT_EQ(row_span(2, 1, 6), "   1: ");
}

TEST_F(Screen, MissingFileKeepsItsNameAndLongNamesShowTheirEnd) {
    std::string path = temp_path(std::string(40, 'n') + ".lsp");
    open_path(path.c_str());
    EXPECT_EQ(cur_store().file_name, path);
    EXPECT_EQ(cur_store().line_count, 1);
    EXPECT_EQ(row_span(1, 45, 36), "\u2026" + path.substr(path.size() - 35));
}

// The name takes the status line from column 45 to the terminal's last
// column; one too wide shows its end behind an ellipsis, cut before the
// first character that fits whole, wide characters counting two.
TEST_F(Screen, TheFileNameTakesTheRoomTheTerminalHas) {
    const std::string wide = "\u65E5\u672C\u8A9E"; // three characters of two columns
    const struct {
        int width;
        std::string name, shown;
    } cases[] = {
        {80, "short.lsp", "short.lsp" + std::string(27, ' ')},
        {80, std::string(36, 'a'), std::string(36, 'a')},
        {80, "x" + std::string(36, 'a'), "\u2026" + std::string(35, 'a')},
        {120, std::string(68, 'b') + "/end.lsp", std::string(68, 'b') + "/end.lsp"},
        {120, std::string(100, 'b') + "/end.lsp", "\u2026" + std::string(67, 'b') + "/end.lsp"},
        // A cut before a wide character keeps it; one through it drops it whole.
        {80, std::string(30, 'c') + wide + std::string(29, 'd'),
         "\u2026" + wide + std::string(29, 'd')},
        {80, std::string(30, 'c') + wide + std::string(30, 'd'),
         "\u2026\u672C\u8A9E" + std::string(30, 'd') + " "},
        {80, "\u00E9" + std::string(33, 'e') + "\u65E5",
         "\u00E9" + std::string(33, 'e') + "\u65E5"},
        // An accent stays on its letter; a control byte shows as its glyph.
        {80, "e\u0301\x1b[2J", "e\u0301\u2190[2J" + std::string(31, ' ')},
        {50, "ab", "ab    "},
        {46, "abc", "\u2026c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " at " + std::to_string(c.width));
        reset(c.width, 25);
        open_path(nullptr);
        cur_store().file_name = c.name;
        cur_view().dirty_name = 1;
        update_status();
        EXPECT_EQ(row_span(1, 45, c.width - 44), c.shown);
        for (int x = 45; x <= c.width; x++)
            EXPECT_EQ(attr_at(x, 1), BAR) << "column " << x;
    }
    // Below 45 columns there is no room for it, and nothing else moves.
    reset(40, 25);
    open_path(nullptr);
    EXPECT_EQ(row(1), "   1:1             Insert" + std::string(15, ' '));
}

TEST_F(Screen, ColourMapping) {
    struct Case {
        unsigned char code;
        int colour_on, com;
        unsigned char want;
    } cases[] = {
        {ATTR_PLAIN, 1, 0, TEXT},
        {1, 1, 0, 14},
        {9, 1, 0, 15},
        {10, 1, 0, 14},
        {127, 1, 0, 14},
        {ATTR_COMMENT, 1, 0, 0x08},
        {ATTR_COMMENT, 1, 1, 0x00},
        {ATTR_STRING, 1, 0, 0x07},
        {ATTR_BAR, 1, 0, BAR},
        {ATTR_UNBALANCED, 1, 0, 0x8F},
        {ATTR_FOUND, 1, 0, 0x20},
        {131, 1, 0, TEXT},
        {200, 1, 0, TEXT},
        {5, 0, 0, TEXT},
        {ATTR_COMMENT, 0, 1, TEXT},
        {ATTR_BAR, 0, 0, TEXT},
        {ATTR_UNBALANCED, 0, 0, TEXT},
    };
    for (const Case& c : cases) {
        cur_screen().colour_on = c.colour_on;
        cur_filters().hide_comments = c.com;
        EXPECT_EQ(code_colour(c.code), c.want)
            << "code " << int(c.code) << " colour_on " << c.colour_on << " com " << c.com;
    }
    console::Cell dest[2] = {{'x', 0x55}, {'y', 0x55}};
    render_cells(dest, "ab", reinterpret_cast<const unsigned char*>("\0\0"), 0);
    EXPECT_EQ(dest[0].ch, 'x'); // a count of 0 writes nothing
}

TEST_F(Screen, ComHidesRowsButKeepsTheirNumbersUntilCompress) {
    open_text(filter_doc);
    run_keys({0, F7});
    EXPECT_EQ(cur_filters().hide_comments, 1);
    EXPECT_EQ(cur_filters().full_edit(), 0);
    EXPECT_EQ(row_span(25, 30, 14), "Editing: Line ");
    EXPECT_EQ(row_span(25, 58, 3), "COM");
    EXPECT_EQ(cur_view().rows_shown, 6);
    EXPECT_EQ(row(2).substr(0, 6), "   1: ");
    EXPECT_EQ(attr_at(1, 2), HIDDEN_NUMBER);
    EXPECT_EQ(row(2).substr(6), std::string(74, ' ')); // hidden: number only
    EXPECT_EQ(attr_at(4, 3), NUMBER);
    EXPECT_EQ(row_span(3, 7, 10), "(setq a 1)");

    run_keys({0, F9}); // COMPRESS closes the gaps
    EXPECT_EQ(row_span(25, 66, 8), "COMPRESS");
    ASSERT_EQ(cur_view().rows_shown, 4);
    EXPECT_EQ(cur_view().row_number[0], 2);
    EXPECT_EQ(cur_view().row_number[1], 3);
    EXPECT_EQ(cur_view().row_number[2], 4);
    EXPECT_EQ(cur_view().row_number[3], 6);
    EXPECT_EQ(row_span(2, 1, 6), "   2: ");
    EXPECT_EQ(row_span(5, 1, 6), "   6: ");

    run_keys({0, F6}); // numbers off: text starts in column 1
    EXPECT_EQ(cur_view().gutter, 0);
    EXPECT_EQ(row_span(2, 1, 10), "(setq a 1)");
    run_keys({0, F6});
    EXPECT_EQ(row_span(2, 1, 6), "   2: ");
}

TEST_F(Screen, MatKeepsOnlyLinesThatChangeTheDepth) {
    open_text(filter_doc);
    run_keys({0, F8, 0, F9});
    EXPECT_EQ(row_span(25, 62, 3), "MAT");
    ASSERT_EQ(cur_view().rows_shown, 4);
    EXPECT_EQ(cur_view().row_number[0], 1); // comments stay under MAT
    EXPECT_EQ(cur_view().row_number[1], 3);
    EXPECT_EQ(cur_view().row_number[2], 4);
    EXPECT_EQ(cur_view().row_number[3], 5);
    run_keys({0, F7}); // both: only code lines that change the depth
    ASSERT_EQ(cur_view().rows_shown, 2);
    EXPECT_EQ(cur_view().row_number[0], 3);
    EXPECT_EQ(cur_view().row_number[1], 4);
    run_keys({0, F7});
    EXPECT_EQ(cur_filters().full_edit(), 0); // MAT is still on
    run_keys({0, F8});
    EXPECT_EQ(cur_filters().full_edit(), 1);
    EXPECT_EQ(row_span(25, 30, 14), "Editing: FULL ");
}

TEST_F(Screen, AFilterKeyThatWouldLeaveNoLineIsRefused) {
    // Blank and comment-only documents in the classic syntax and a dialect,
    // the filter keys in either order: the last key is refused with a
    // notice, the editor goes on and nothing changes.
    struct Case {
        const char* what;
        const char* text;
        const char* leaf;
        const char* typed; // typed on line 1 before the keys
        int first, last;   // the filter keys
    } cases[] = {
        {"blank, classic, typed since the analysis", "\n\n\n", "blank.lsp", "(important work)", F9,
         F7},
        {"empty, a dialect", "", "new.el", "", F9, F7},
        {"comments, classic, COMPRESS last", "; a\n;; b\n", "c.lsp", "", F7, F9},
        {"comments, a dialect", "; a\n#| b |#\n", "c.lisp", "", F9, F7},
        {"one-line forms under MAT", "(a)\n(b c)\n", "m.scm", "", F8, F9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        open_text(c.text, c.leaf);
        run_text(c.typed);
        const std::string before = document_text();
        run_keys({0, c.first});
        const int com = cur_filters().hide_comments, mat = cur_filters().hide_matched,
                  comp = cur_filters().compress;
        Stopped s = stop_when_keys_run_out({0, c.last}, [] { command_loop(); });
        ASSERT_TRUE(s.ran_out) << "the editor ended";
        EXPECT_EQ(s.rows[24].substr(0, 32), " No line would be left to show. ");
        EXPECT_EQ(cur_filters().hide_comments, com);
        EXPECT_EQ(cur_filters().hide_matched, mat);
        EXPECT_EQ(cur_filters().compress, comp);
        EXPECT_EQ(document_text(), before);
        EXPECT_GT(cur_view().rows_shown, 0);
    }
}

TEST_F(Screen, WhenTheAnalysisLeavesNoLineCompressGoesOff) {
    // F5 after the last line of code became a comment: COMPRESS is switched
    // off with a notice, every line keeps its row, and the editor goes on.
    open_text("; a\n(b)\n");
    run_keys({0, F7, 0, F9});
    ASSERT_EQ(cur_view().rows_shown, 1);
    run_text(";");
    Stopped s = stop_when_keys_run_out({0, F5}, [] { command_loop(); });
    ASSERT_TRUE(s.ran_out) << "the editor ended";
    EXPECT_EQ(s.rows[24].substr(0, 43), " No line is left to show: COMPRESS is off. ");
    EXPECT_EQ(cur_filters().compress, 0);
    EXPECT_EQ(cur_filters().hide_comments, 1);
    EXPECT_EQ(cur_view().row_number[0], 2); // the same top line, hidden now
    EXPECT_EQ(document_text(), "; a\n;(b)");
}

TEST_F(Screen, CompressStartsAtTheNextVisibleLineOrTheNearestBefore) {
    open_text("(a (b\n; c\n; d\n");
    run_keys({0, F7});
    build_rows(2); // hidden with COMPRESS off: kept
    EXPECT_EQ(cur_view().row_number[0], 2);
    cur_filters().compress = 1;
    build_rows(2); // nothing visible after: the nearest before
    EXPECT_EQ(cur_view().row_number[0], 1);
    EXPECT_EQ(cur_view().rows_shown, 1);
}

TEST_F(Screen, ColoursOffDrawsTextPlainButKeepsBarsAndNumbers) {
    open_text("(a \"s\") ; c\n)\n");
    EXPECT_EQ(attr_at(7, 3), 0x8F); // surplus parenthesis blinks
    run_keys({0, ALT_F5});
    EXPECT_EQ(cur_screen().colour_on, 0);
    for (int x = 7; x <= 17; x++)
        EXPECT_EQ(attr_at(x, 2), TEXT) << "column " << x;
    EXPECT_EQ(attr_at(7, 3), TEXT);
    EXPECT_EQ(attr_at(1, 2), NUMBER);
    EXPECT_EQ(attr_at(1, 1), BAR);
    EXPECT_EQ(attr_at(30, 25), BAR);
    run_keys({0, ALT_F5});
    EXPECT_EQ(attr_at(7, 2), 14);
}

TEST_F(Screen, ComDrawsTrailingCommentsInvisibly) {
    open_text("(a) ; gone\n");
    run_keys({0, F7});
    EXPECT_EQ(row_span(2, 11, 6), "; gone");
    EXPECT_EQ(attr_at(11, 2), 0x00);
}

TEST_F(Screen, LongLinesAreCutAtTheRightEdgeAndBigNumbersWiden) {
    std::string doc;
    for (int i = 1; i <= 10000; i++)
        doc += i == 10000 ? std::string(100, 'x') + "\n" : "\n";
    open_text(doc);
    build_rows(10000);
    redraw_rows();
    place_cursor();
    EXPECT_EQ(row_span(2, 1, 6), "10000:");
    EXPECT_EQ(row_span(2, 7, 74), std::string(73, 'x') + "\u00BB");
    EXPECT_EQ(row_span(1, 1, 8), "10000:1 ");
}

TEST_F(Screen, SixDigitNumbersStayInTheGutter) {
    // The gutter widens for the document's largest number, so every number
    // shows whole and the text moves right of it.
    open_text(std::string(1000000, '\n') + "(a)\n");
    build_rows(999999);
    redraw_rows();
    place_cursor();
    EXPECT_EQ(row_span(2, 1, 9), "999999:  ");
    EXPECT_EQ(row_span(3, 1, 11), "1000000:   ");
    EXPECT_EQ(row_span(4, 1, 11), "1000001:(a)");
}

TEST_F(Screen, F5AnalysesAgainAndKeepsTheTop) {
    open_text("(a)\n(b)\n");
    // Codes of its own, plain, as a classic edit leaves provisional codes.
    auto* plain = static_cast<unsigned char*>(mem_alloc(4));
    std::memset(plain, ATTR_PLAIN, 4);
    ASSERT_TRUE(kept_give(line_at(1), plain));
    run_keys({0, F5});
    EXPECT_EQ(kept_count(), 0u);
    EXPECT_EQ(codes_of(line_at(1))[0], 1);
    EXPECT_EQ(attr_at(7, 2), 14);
    EXPECT_EQ(cur_store().line_count, 2);
    EXPECT_EQ(top_number(), 1);
}

TEST_F(Screen, UnboundKeysDoNothing) {
    open_text("(a)\n");
    std::vector<console::Cell> before = console::con.cells;
    run_keys({2, 10, 15,        16, 21, 28,        31, 200, 255,       0,   F4,        0,  F10,
              0, 1,  ctrl('K'), 0,  F7, ctrl('Q'), 0,  F7,  ctrl('K'), 'x', ctrl('Q'), 'b'});
    EXPECT_EQ(console::con.cells, before);
    EXPECT_EQ(cur_filters().hide_comments, 0); // the F7s were taken by the prefixes
    EXPECT_EQ(cur_store().saved, 1);
}

TEST_F(Screen, LeavingClearsTheScreenAndSaysFarewell) {
    open_text("(a)\n");
    for (int key : {int(ESC), -ALT_X}) {
        SCOPED_TRACE(key);
        reset();
        open_text("(a)\n");
        Ending e = key == ESC ? run_to_exit({ESC}) : run_to_exit({0, ALT_X});
        ASSERT_TRUE(e.ended);
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(e.output, "Thank you for using Tessaly Ver. 1.0.\n");
        for (int y = 1; y <= 25; y++)
            EXPECT_EQ(row(y), std::string(80, ' ')) << "row " << y;
    }
}

} // namespace
