// Mark all: every occurrence carries ATTR_FOUND until the next analysis.
#include "analysis/filters.h"
#include "analysis/lexer.h"
#include "screen/colours.h"
#include "screen/cursor.h"
#include "screen/rows.h"
#include "screen/view.h"
#include "shell/editor.h"
#include "shell/find.h"
#include "shell/loop.h"
#include "store/lines.h"
#include "support/editor.h"

#include "support/codes.h"
#include <string>

using namespace testing_support;

namespace {

void mark(const std::string& reply) {
    console::push_keys({ctrl('Q'), 'v'});
    console::push_text(reply);
    console::push_keys({ENTER});
    run_keys({});
}

// The codes of line n as a string: 'F' for a mark, '.' for anything else.
std::string marks_of(int32_t n) {
    const Line* l = line_at(n);
    const std::vector<unsigned char> codes = codes_of(l);
    std::string s;
    for (int32_t i = 0; i < line_len(l); i++)
        s += codes[i] == ATTR_FOUND ? 'F' : '.';
    return s;
}

class Marks : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
};

TEST_F(Marks, EveryOccurrenceIsMarkedOverlappingOnesToo) {
    open_text("(defun f)\n(DEFUN g) ; Defun\naaa\nx\n");
    run_keys({0, DOWN, 0, RIGHT});
    mark("defun");
    EXPECT_EQ(marks_of(1), ".FFFFF...");
    EXPECT_EQ(marks_of(2), ".FFFFF......FFFFF");
    EXPECT_EQ(cur_view().cursor.row, 2); // the cursor stays
    EXPECT_EQ(cur_view().cursor.col, 2);
    EXPECT_EQ(cur_store().saved, 1);
    EXPECT_EQ(cur_shell().last_search_kind, 1);
    mark("aa"); // a second mark all adds to the first
    EXPECT_EQ(marks_of(3), "FFF");
    EXPECT_EQ(marks_of(1), ".FFFFF...");
    for (int x = 8; x <= 12; x++)
        EXPECT_EQ(attr_at(x, 3), colour_found) << "column " << x;
    EXPECT_EQ(attr_at(7, 3), 14); // the parenthesis keeps its depth colour
    EXPECT_EQ(attr_at(14, 3), colour_text);
    for (int x = 7; x <= 9; x++)
        EXPECT_EQ(attr_at(x, 4), colour_found) << "column " << x;
}

TEST_F(Marks, RepeatAfterMarkAllGoesToTheNextOccurrence) {
    open_text("(foo foo)\n");
    run_keys({0, RIGHT});
    mark("foo");
    run_keys({ctrl('L')});
    EXPECT_EQ(cur_view().cursor.col, 6);
}

TEST_F(Marks, EmptyReplyOrNoOccurrence) {
    open_text("(abc)\n");
    mark("b");
    // Backspace takes the offered "b" away, leaving an empty reply.
    run_keys({ctrl('Q'), 'v', BACKSPACE, ENTER});
    EXPECT_EQ(cur_shell().search_text, "");
    EXPECT_EQ(cur_shell().last_search_kind, 1);
    cur_shell().last_search_kind = 0;
    mark("zz"); // nothing matches: still a redraw and a find to repeat
    EXPECT_EQ(cur_shell().last_search_kind, 1);
    EXPECT_EQ(marks_of(1), "..F..");
    EXPECT_EQ(row(25).find("Search"), std::string::npos);
}

TEST_F(Marks, MarksSurviveMotionRedrawsAndReplacementsAndGoOnF5) {
    std::string doc;
    for (int i = 1; i <= 40; i++)
        doc += "(item " + std::to_string(i) + ")\n";
    open_text(doc);
    mark("item");
    run_keys({0, PGDN, 0, PGUP, 0, F6, 0, F6, 0, DOWN, 0, F1});
    EXPECT_EQ(marks_of(1), ".FFFF...");
    EXPECT_EQ(marks_of(40), ".FFFF....");
    EXPECT_EQ(attr_at(8, 2), colour_found);
    console::push_keys({ctrl('Q'), 'a'});
    console::push_text("2)\r(x)\rN\r");
    run_keys({}); // an edit elsewhere in a marked line
    EXPECT_EQ(std::string(line_text(line_at(2)), line_len(line_at(2))), "(item (x)");
    EXPECT_EQ(marks_of(2), ".FFFF....");
    check_list();
    run_keys({0, F5});
    for (int32_t n : {1, 2, 40})
        EXPECT_EQ(marks_of(n).find('F'), std::string::npos) << n;
    EXPECT_EQ(attr_at(8, 2), colour_text);
}

// A deleted line takes its marks with it; the lines after the one that
// takes its place keep theirs, in both syntaxes.
class MarksAfterDelete : public Marks, public ::testing::WithParamInterface<const char*> {};

TEST_P(MarksAfterDelete, ADeletedLineTakesOnlyItsOwnMarks) {
    std::string doc;
    for (int i = 1; i <= 40; i++)
        doc += "(item " + std::to_string(i) + ")\n";
    open_text(doc, GetParam());
    mark("item");
    cursor_at(2, 1);
    run_keys({ctrl('Y')});
    EXPECT_EQ(std::string(line_text(line_at(2)), line_len(line_at(2))), "(item 3)");
    for (int32_t n : {3, 20, 39})
        EXPECT_EQ(marks_of(n), n < 10 ? ".FFFF..." : ".FFFF....") << n;
    check_list();
}

INSTANTIATE_TEST_SUITE_P(BothSyntaxes, MarksAfterDelete, ::testing::Values("doc.el", "doc.lsp"));

// In the dialects an edited line is lexed afresh: its marks go, those of
// the lines around it stay, also on lines drawn only after scrolling, and a
// later find marks nothing and takes no mark away.
TEST_F(Marks, AnEditTakesTheMarksOfItsLineOnly) {
    std::string doc;
    for (int i = 1; i <= 40; i++)
        doc += "(item " + std::to_string(i) + ")\n";
    open_text(doc, "doc.el");
    mark("item");
    cursor_at(2, 1);
    run_text("x");
    EXPECT_EQ(marks_of(2), ".........") << "the edited line";
    EXPECT_EQ(marks_of(1), ".FFFF...");
    EXPECT_EQ(marks_of(3), ".FFFF...");
    EXPECT_EQ(attr_at(8, 4), colour_found);
    console::push_keys({ctrl('Q'), 'f'});
    console::push_text("em 3\r");
    run_keys({ENTER});
    EXPECT_EQ(marks_of(3), ".FFFF...") << "after a find of another text";
    EXPECT_EQ(marks_of(1), ".FFFF...");
    run_keys({0, CTRL_PGDN});
    int y = 2;
    while (y < 24 && row_span(y, 7, 9) != "(item 40)")
        y++;
    ASSERT_EQ(row_span(y, 7, 9), "(item 40)");
    for (int x = 8; x <= 11; x++)
        EXPECT_EQ(attr_at(x, y), colour_found) << "column " << x;
    EXPECT_EQ(attr_at(12, y), colour_text);
    check_list();
}

// In classic syntax the lines show what they showed, marks included, until
// F5, also those whose state an edit above them changed.
TEST_F(Marks, ClassicLinesKeepTheirCodesAndMarksUntilF5) {
    open_text("(a)\n(item b)\n(item c)\n");
    mark("item");
    cursor_at(1, 0);
    run_text("(");
    EXPECT_EQ(marks_of(2), ".FFFF...");
    EXPECT_EQ(attr_at(7, 3), 14) << "the depth colour of before the edit";
    EXPECT_EQ(attr_at(8, 3), colour_found);
    cursor_at(2, 2);
    run_text("z"); // inside a mark: the provisional code of its neighbour
    EXPECT_EQ(marks_of(2), ".FFFFF...");
    EXPECT_EQ(marks_of(3), ".FFFF...");
    check_list();
    run_keys({0, F5});
    EXPECT_EQ(marks_of(2), ".........");
    EXPECT_EQ(marks_of(3), "........");
    EXPECT_NE(attr_at(7, 3), 14);
}

TEST_F(Marks, HiddenLinesAreMarkedAndShowWhenTheFilterGoes) {
    open_text("(a)\n; a comment\n(b)\n");
    run_keys({0, F7});
    mark("comment");
    EXPECT_EQ(marks_of(2), "....FFFFFFF");
    run_keys({0, F7});
    EXPECT_EQ(attr_at(11, 3), colour_found);
}

TEST_F(Marks, AMarkInACommentShowsUnderComAndFollowsTheColourSwitch) {
    open_text("(a) ; note here\n");
    run_keys({0, F7});
    const unsigned char hidden = attr_at(13, 2); // "note", drawn invisible under COM
    EXPECT_EQ(hidden, 0x00);
    mark("note");
    for (int x = 13; x <= 16; x++)
        EXPECT_EQ(attr_at(x, 2), colour_found) << "column " << x;
    EXPECT_EQ(attr_at(18, 2), hidden); // "here" stays invisible
    run_keys({0, F7, 0, ALT_F5});      // colours off: marks drawn as plain text
    EXPECT_EQ(cur_screen().colour_on, 0);
    for (int x = 13; x <= 16; x++)
        EXPECT_EQ(attr_at(x, 2), colour_text) << "column " << x;
    EXPECT_EQ(marks_of(1), "......FFFF.....");
    run_keys({0, ALT_F5});
    for (int x = 13; x <= 16; x++)
        EXPECT_EQ(attr_at(x, 2), colour_found) << "column " << x;
}

TEST_F(Marks, ALongLineFullOfOccurrencesIsMarkedWhole) {
    // Ten million matches of a letter whose other case never comes: each
    // match must not cost a scan of the rest of the line.
    const int32_t n = 10 << 20;
    open_text(std::string(n, 'x') + "\n");
    mark("X");
    const Line* l = line_at(1);
    const std::vector<unsigned char> codes = codes_of(l);
    int32_t marked = 0;
    for (int32_t i = 0; i < line_len(l); i++)
        marked += codes[i] == ATTR_FOUND;
    EXPECT_EQ(marked, n);
}

} // namespace
