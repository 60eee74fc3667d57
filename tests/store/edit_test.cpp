// Editing within a line on the in-memory console: typing in both modes,
// deleting characters, to the end of the line and words, with the codes the
// characters carry, the redraw of the cursor row and the modified mark.
#include "analysis/lexer.h"
#include "screen/cursor.h"
#include "screen/rows.h"
#include "screen/status.h"
#include "screen/view.h"
#include "shell/edit.h"
#include "shell/loop.h"
#include "store/alloc.h"
#include "store/lines.h"
#include "support/editor.h"

#include "support/codes.h"
#include <algorithm>
#include <filesystem>
#include <vector>

using namespace testing_support;

namespace {

// The codes of a line, one letter each: '.' plain, a digit a depth, 's' a
// string, 'c' a comment, '?' anything else.
std::string codes(const Line* l) {
    const std::vector<unsigned char> codes = codes_of(l);
    std::string s;
    for (int32_t i = 0; i < line_len(l); i++) {
        unsigned char a = codes[i];
        s += a == ATTR_PLAIN     ? '.'
             : a < 10            ? static_cast<char>('0' + a)
             : a == ATTR_STRING  ? 's'
             : a == ATTR_COMMENT ? 'c'
                                 : '?';
    }
    return s;
}

std::string text_of(const Line* l) {
    return std::string(line_text(l), static_cast<std::size_t>(line_len(l)));
}

class Edit : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
};

struct InLineCase {
    const char* name;
    const char* line;
    int32_t index; // cursor index before the keys
    int insert;    // insert_mode
    std::vector<int> keys;
    std::string text;  // the line afterwards
    std::string attrs; // its codes
    int32_t index_after;
    bool modified;
};

const std::vector<InLineCase> in_line_cases = {
    {"insert inside takes the left neighbour's code",
     "(ab)",
     2,
     1,
     {'x'},
     "(axb)",
     "1...1",
     3,
     true},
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
    {"Ctrl-T removes the word and its blank",
     "(defun foo",
     1,
     1,
     {ctrl('T')},
     "(foo",
     "1...",
     1,
     true},
    {"Ctrl-T on a parenthesis removes it",
     "(defun foo",
     0,
     1,
     {ctrl('T')},
     "defun foo",
     ".........",
     0,
     true},
    {"Ctrl-T on the last word empties", "ab", 0, 1, {ctrl('T')}, "", "", 0, true},
    {"Ctrl-T at the end removes nothing", "ab", 2, 1, {ctrl('T')}, "ab", "..", 2, true},
    // Column 73 is the last before the window moves sideways: typing goes on
    // past it in either mode.
    {"at the last column insert goes on",
     "",
     72,
     1,
     {'x', 'y', 'z'},
     std::string(72, ' ') + "xyz",
     std::string(75, '.'),
     75,
     true},
    {"at the last column overwrite goes on",
     "ab",
     72,
     0,
     {'x', 'y', 'z'},
     "ab" + std::string(70, ' ') + "xyz",
     std::string(75, '.'),
     75,
     true},
};

TEST_F(Edit, InLineTable) {
    for (const InLineCase& c : in_line_cases) {
        SCOPED_TRACE(c.name);
        reset();
        open_text(std::string(c.line) + "\n(next)\n");
        cur_screen().insert_mode = c.insert;
        cursor_at(1, c.index);
        console::push_keys({});
        for (int k : c.keys)
            console::push_keys({k});
        run_keys({});
        const Line* l = line_at(1);
        EXPECT_EQ(text_of(l), c.text);
        EXPECT_EQ(codes(l), c.attrs);
        EXPECT_EQ(cur_view().cursor.index, c.index_after);
        EXPECT_EQ(cur_view().cursor.col, c.index_after + 1);
        EXPECT_EQ(cur_store().saved, c.modified ? 0 : 1);
        EXPECT_EQ(cur_store().line_count, 2);
        // The row shows the new text and nothing of the old one behind it.
        EXPECT_EQ(row_span(2, 7, 74), ascii_view(c.text));
        check_list();
    }
}

TEST_F(Edit, TypedCharactersKeepTheirCodesUntilF5) {
    open_text("(ab)\n");
    cursor_at(1, 4);
    run_text("(c)");
    EXPECT_EQ(codes(line_at(1)), "1..1...");
    run_keys({0, F5});
    EXPECT_EQ(codes(line_at(1)), "1..11.1");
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
}

// Past the window's right edge (End on a long line, then down) the window
// has moved sideways: an edit there redraws its own row, and the other rows
// keep showing their lines from the same column.
TEST_F(Edit, AnEditBeyondTheRightEdgeRedrawsOnlyItsOwnRow) {
    std::string first(100, 'a');
    first.front() = '(';
    first.back() = ')';
    const std::string second = std::string(80, 'b') + " " + std::string(39, 'c');
    const std::vector<std::vector<int>> scripts = {
        {'x'}, {BACKSPACE}, {0, DEL}, {ctrl('T')}, {ctrl('Q'), 'y'}};
    for (const std::vector<int>& keys : scripts) {
        SCOPED_TRACE("first key " + std::to_string(keys[0] ? keys[0] : keys[1]));
        reset();
        open_text(first + "\n" + second + "\n");
        run_keys({0, END, 0, DOWN});
        ASSERT_EQ(cur_view().cursor.col, 101);
        for (int k : keys)
            console::push_keys({k});
        run_keys({});
        EXPECT_EQ(row_span(2, 7, 74), ascii_view(first));
        EXPECT_EQ(row_span(3, 7, 74), ascii_view(text_of(line_at(2))));
        EXPECT_NE(document_text(), first + "\n" + second);
    }
}

TEST_F(Edit, TheModifiedMarkAppearsAfterTheFirstChange) {
    open_text("(ab)\n");
    EXPECT_EQ(row_span(1, 43, 1), " ");
    run_keys({0, RIGHT, 0, LEFT, ctrl('F')});
    EXPECT_EQ(cur_store().saved, 1);
    EXPECT_EQ(row_span(1, 43, 1), " ");
    run_text("x");
    EXPECT_EQ(cur_store().saved, 0);
    EXPECT_EQ(row_span(1, 43, 1), "*");
}

TEST_F(Edit, InsertToggleShowsTheModeTwiceRestores) {
    open_text("ab\n");
    std::string shown = row(1);
    cur_view().dirty_insert = 0;
    run_keys({0, INS});
    EXPECT_EQ(cur_screen().insert_mode, 0);
    EXPECT_NE(row(1), shown);
    cur_view().dirty_insert = 0;
    run_keys({ctrl('V')});
    EXPECT_EQ(cur_screen().insert_mode, 1);
    EXPECT_EQ(row(1), shown);
    run_text("x");
    EXPECT_EQ(document_text(), "xab");
}

TEST_F(Edit, CommittingAnEmptyLineLeavesAOneByteBlock) {
    open_text("a\n");
    cursor_at(1, 1);
    run_keys({BACKSPACE});
    const Line* l = line_at(1);
    EXPECT_EQ(line_len(l), 0);
    EXPECT_EQ(line_text(l)[0], '\0');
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
    EXPECT_EQ(cur_view().cursor.index, 4999);
    check_list();
}

// ---- Out of memory ----

// The rows in use show their lines' text (as far as the window reaches).
void expect_window_shows_lines() {
    for (int i = 0; i < cur_view().rows_shown; i++) {
        const Line* l = line_at(cur_view().row_number[i]);
        ASSERT_NE(l, nullptr) << "window row " << i + 1;
        EXPECT_EQ(row_span(i + 2, 7, 74), ascii_view(text_of(l))) << "window row " << i + 1;
    }
}

struct MemoryCase {
    const char* name;
    std::string doc;
    int row;
    int32_t index;
    std::vector<int> keys;
    std::string result; // the document once the operation gets its memory
};

const std::vector<MemoryCase> memory_cases = {
    {"type inside", "(ab)\n(cd)\n", 1, 2, {'x'}, "(axb)\n(cd)"},
    {"type beyond a long line grows the buffer",
     std::string(600, 'a') + "\n",
     1,
     700,
     {'x'},
     std::string(600, 'a') + std::string(100, ' ') + "x"},
    {"type in overwrite", "(ab)\n", 1, 1, {ctrl('V'), 'x'}, "(xb)"},
    {"Del inside", "(ab)\n", 1, 1, {0, DEL}, "(b)"},
    {"Backspace inside", "(ab)\n", 1, 2, {BACKSPACE}, "(b)"},
    {"Ctrl-Q Y", "(ab)\n", 1, 1, {ctrl('Q'), 'y'}, "("},
    {"Ctrl-T", "(defun foo\n", 1, 1, {ctrl('T')}, "(foo"},
    {"Enter splits", "abcd\nz\n", 1, 2, {ENTER}, "ab\ncd\nz"},
    {"Enter adds an empty line", "ab\nz\n", 1, 2, {ENTER}, "ab\n\nz"},
    {"Ctrl-N", "abcd\n", 1, 2, {ctrl('N')}, "ab\ncd"},
    {"Backspace joins", "ab\ncd\n", 2, 0, {BACKSPACE}, "abcd"},
    {"Del joins", "ab\ncd\n", 1, 2, {0, DEL}, "abcd"},
    {"Ctrl-Y", "ab\ncd\n", 1, 0, {ctrl('Y')}, "cd"},
};

// Runs the case's keys with the n-th allocation from the first key on
// failing (0: none), then `after` keys.
void run_memory_case(const MemoryCase& c, long fail_at, std::initializer_list<int> after) {
    reset();
    open_text(c.doc);
    cursor_at(c.row, c.index);
    alloc_reset();
    alloc_seam.fail_at = fail_at;
    for (int k : c.keys)
        console::push_keys({k});
    console::push_keys(after);
    run_keys({});
}

// Fails each allocation of each operation in turn: the notice shows (it
// takes the key that follows, which would otherwise be typed), the text is as
// it was and the list whole; the first N the operation does not reach is the
// run that succeeds.
TEST_F(Edit, EveryFailedAllocationLeavesTheTextAsItWas) {
    for (const MemoryCase& c : memory_cases) {
        SCOPED_TRACE(c.name);
        for (long n = 1;; n++) {
            SCOPED_TRACE("allocation " + std::to_string(n));
            // Code 2 is bound to nothing: it dismisses a notice or does nothing.
            run_memory_case(c, n, {2});
            if (alloc_seam.calls < n) {
                EXPECT_EQ(document_text(), c.result);
                EXPECT_EQ(cur_store().saved, 0);
                check_list();
                break;
            }
            const std::string before = [&] {
                std::string d = c.doc;
                d.pop_back();
                return d;
            }();
            run_memory_case(c, n, {'Q'});
            EXPECT_EQ(document_text(), before);
            EXPECT_EQ(console::keys_pending(), 0);
            check_list();
            expect_window_shows_lines();
            // Nothing changed, so nothing is marked modified.
            EXPECT_EQ(cur_store().saved, 1);
            if (n > 20) {
                ADD_FAILURE() << "the operation never succeeded";
                break;
            }
        }
    }
}

TEST_F(Edit, TheNoticeNamesTheLackOfMemory) {
    open_text("(ab)\n");
    alloc_reset();
    alloc_seam.fail_at = 1;
    console::push_keys({'x'});
    try {
        command_loop(); // stops at the notice, which waits for a key
    } catch (const console::KeysExhausted&) {
    }
    EXPECT_EQ(row(25).substr(0, 73),
              " There is not enough memory to complete this function!  Press any key... ");
    alloc_reset();
}

// A failed edit leaves nothing behind: the window and a save show the old
// text, and the next keystroke, with memory back, edits as usual.
TEST_F(Edit, AFailedEditLeavesNothingForTheSaveOrTheNextEdit) {
    std::string path = write_temp("held.lsp", "ab\n(cd)\n");
    const std::string home = std::filesystem::current_path().string();
    std::filesystem::current_path(temp_path(""));
    open_path("held.lsp");
    cursor_at(1, 600);
    alloc_reset();
    alloc_seam.fail_at = 1;
    run_keys({'x', 'Q'});
    EXPECT_EQ(line_len(line_at(1)), 2);
    EXPECT_EQ(cur_store().saved, 1);
    expect_window_shows_lines();
    console::push_keys({0, F2});
    run_keys({});
    std::filesystem::current_path(home);
    EXPECT_EQ(read_file(path), "ab\n(cd)\n");
    cursor_at(1, 600);
    run_text("x");
    EXPECT_TRUE(document_text() == "ab" + std::string(598, ' ') + "x\n(cd)");
    check_list();
}

} // namespace
