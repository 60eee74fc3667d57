// Editing within a line on the in-memory console: typing in both modes,
// deleting characters, to the end of the line and words, with the codes the
// characters carry, the redraw of the cursor row and the modified mark.
#include "analysis/lexer.h"
#include "screen/cursor.h"
#include "screen/rows.h"
#include "screen/status.h"
#include "shell/loop.h"
#include "store/alloc.h"
#include "store/editbuf.h"
#include "store/lines.h"
#include "support/editor.h"

#include <vector>

using namespace testing_support;

namespace {

// The codes of a line, one letter each: '.' plain, a digit a depth, 's' a
// string, 'c' a comment, '?' anything else.
std::string codes(const Line* l) {
    std::string s;
    for (int32_t i = 0; i < l->len; i++) {
        unsigned char a = l->attr[i];
        s += a == ATTR_PLAIN    ? '.'
             : a < 10           ? static_cast<char>('0' + a)
             : a == ATTR_STRING ? 's'
             : a == ATTR_COMMENT ? 'c'
                                 : '?';
    }
    return s;
}

// Puts the cursor on window row `row` at character index `index`.
void cursor_at(int row, int32_t index) {
    set_row(row);
    set_col(index + 1);
}

class Edit : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
};

struct InLineCase {
    const char* name;
    const char* line;
    int32_t index;     // cursor index before the keys
    int insert;        // insert_mode
    std::vector<int> keys;
    std::string text;   // the line afterwards
    std::string attrs;  // its codes
    int32_t index_after;
    bool modified;
};

const std::vector<InLineCase> in_line_cases = {
    {"insert inside takes the left neighbour's code", "(ab)", 2, 1, {'x'}, "(axb)", "1...1", 3, true},
    {"insert at index 0 takes the pushed code", "(ab)", 0, 1, {'x'}, "x(ab)", "11..1", 1, true},
    {"insert right after the end is plain", "(ab)", 4, 1, {'x'}, "(ab)x", "1..1.", 5, true},
    {"insert beyond the end fills blanks", "ab", 5, 1, {'x'}, "ab   x", "......", 6, true},
    {"overwrite beyond the end fills blanks", "ab", 5, 0, {'x'}, "ab   x", "......", 6, true},
    {"overwrite keeps the code", "(ab)", 2, 0, {'x'}, "(ax)", "1..1", 3, true},
    {"overwrite in a string", "\"ab\"", 1, 0, {'x'}, "\"xb\"", "ssss", 2, true},
    {"insert in a string", "\"ab\"", 2, 1, {'x'}, "\"axb\"", "sssss", 3, true},
    {"Del on the last character", "abc", 2, 1, {0, DEL}, "ab", "..", 2, true},
    {"Ctrl-G in the middle", "(abc)", 2, 1, {ctrl('G')}, "(ac)", "1..1", 2, true},
    {"Backspace right after the end", "abc", 3, 1, {BACKSPACE}, "ab", "..", 2, true},
    {"Ctrl-Backspace in the middle", "(abc)", 2, 1, {127}, "(bc)", "1..1", 1, true},
    {"Backspace beyond the end only steps left", "ab", 4, 1, {BACKSPACE}, "ab", "..", 3, false},
    {"Ctrl-Q Y in the middle", "(abcd)", 3, 1, {ctrl('Q'), 'y'}, "(ab", "1..", 3, true},
    {"Ctrl-Q Ctrl-Y beyond the end", "abc", 5, 1, {ctrl('Q'), ctrl('Y')}, "abc", "...", 5, true},
    {"Ctrl-T removes the word and its blank", "(defun foo", 1, 1, {ctrl('T')}, "(foo", "1...", 1, true},
    {"Ctrl-T on a parenthesis removes it", "(defun foo", 0, 1, {ctrl('T')}, "defun foo", ".........", 0, true},
    {"Ctrl-T on the last word empties", "ab", 0, 1, {ctrl('T')}, "", "", 0, true},
    {"Ctrl-T at the end removes nothing", "ab", 2, 1, {ctrl('T')}, "ab", "..", 2, true},
    // Column 73 is the last the cursor keys reach with line numbers shown.
    {"at the last column insert pushes right", "", 72, 1, {'x', 'y', 'z'},
     std::string(72, ' ') + "zyx", std::string(75, '.'), 72, true},
    {"at the last column overwrite replaces", "", 72, 0, {'x', 'y', 'z'},
     std::string(72, ' ') + "z", std::string(73, '.'), 72, true},
};

TEST_F(Edit, InLineTable) {
    for (const InLineCase& c : in_line_cases) {
        SCOPED_TRACE(c.name);
        reset();
        open_text(std::string(c.line) + "\n(next)\n");
        insert_mode = c.insert;
        cursor_at(1, c.index);
        console::push_keys({});
        for (int k : c.keys) console::push_keys({k});
        run_keys({});
        Line* l = line_head->next;
        EXPECT_EQ(std::string(l->text, l->len), c.text);
        EXPECT_EQ(codes(l), c.attrs);
        EXPECT_EQ(col_index, c.index_after);
        EXPECT_EQ(cur_col, c.index_after + 1);
        EXPECT_EQ(saved, c.modified ? 0 : 1);
        EXPECT_EQ(line_count, 2);
        EXPECT_EQ(edit_line, nullptr);
        // The row shows the new text and nothing of the old one behind it.
        EXPECT_EQ(row_span(2, 7, 74), (c.text + std::string(74, ' ')).substr(0, 74));
        check_list();
    }
}

TEST_F(Edit, TypedCharactersKeepTheirCodesUntilF5) {
    open_text("(ab)\n");
    cursor_at(1, 4);
    run_text("(c)");
    EXPECT_EQ(codes(line_head->next), "1..1...");
    run_keys({0, F5});
    EXPECT_EQ(codes(line_head->next), "1..11.1");
}

TEST_F(Edit, AnInLineEditRedrawsOnlyTheCursorRow) {
    open_text("(ab)\n(cd)\n");
    // A mark left on another row survives in-line edits.
    console::gotoxy(70, 2);
    console::putch('#');
    put_cursor();
    run_text("x");
    run_keys({0, DEL, ctrl('T'), ctrl('Q'), 'y'});
    EXPECT_EQ(ch_at(70, 3), '#');
    EXPECT_EQ(document_text(), "x\n(cd)");
    EXPECT_EQ(row_span(2, 1, 12), "   1: x     ");
    EXPECT_EQ(edit_line, nullptr);
}

TEST_F(Edit, TheModifiedMarkAppearsAfterTheFirstChange) {
    open_text("(ab)\n");
    EXPECT_EQ(row_span(1, 43, 1), " ");
    run_keys({0, RIGHT, 0, LEFT, ctrl('F')});
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(row_span(1, 43, 1), " ");
    run_text("x");
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(row_span(1, 43, 1), "*");
}

TEST_F(Edit, InsertToggleShowsTheModeTwiceRestores) {
    open_text("ab\n");
    std::string shown = row(1);
    dirty_insert = 0;
    run_keys({0, INS});
    EXPECT_EQ(insert_mode, 0);
    EXPECT_NE(row(1), shown);
    dirty_insert = 0;
    run_keys({ctrl('V')});
    EXPECT_EQ(insert_mode, 1);
    EXPECT_EQ(row(1), shown);
    run_text("x");
    EXPECT_EQ(document_text(), "xab");
}

TEST_F(Edit, CommittingAnEmptyLineLeavesAOneByteBlock) {
    open_text("a\n");
    cursor_at(1, 1);
    run_keys({BACKSPACE});
    Line* l = line_head->next;
    EXPECT_EQ(l->len, 0);
    EXPECT_EQ(l->text[0], '\0');
    check_list();
}

TEST_F(Edit, LongLinesAreEditedLikeAnyOther) {
    // Longer than the first buffer and past the window's right edge, where
    // the cursor keys no longer move the column: it is placed directly.
    std::string line(3000, 'a');
    open_text(line + "\n");
    for (int32_t i = 0; i < 3; i++) {
        cursor_at(1, 1500 + i);
        run_text(std::string(1, static_cast<char>('x' + i)));
    }
    line.insert(1500, "xyz");
    EXPECT_TRUE(document_text() == line) << "after typing in the middle";
    cursor_at(1, 5000);
    run_text("q");
    line += std::string(5000 - line.size(), ' ') + "q";
    EXPECT_TRUE(document_text() == line) << "after typing beyond the end";
    // Backspace beyond the cursor keys' reach takes the character before the cursor.
    cursor_at(1, 5001);
    run_keys({BACKSPACE, BACKSPACE});
    line.erase(line.size() - 2);
    EXPECT_TRUE(document_text() == line) << "after two backspaces";
    EXPECT_EQ(col_index, 4999);
    EXPECT_GT(edit_cap, 5001);
    check_list();
}

}  // namespace
