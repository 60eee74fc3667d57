// Word spans, blank spans, word motion across lines and Tab alignment.
#include "screen/cursor.h"
#include "screen/rows.h"
#include "screen/view.h"
#include "shell/loop.h"
#include "store/lines.h"
#include "store/words.h"
#include "support/editor.h"

#include <cstring>
#include <vector>

using namespace testing_support;

namespace {

// Offsets and results are in bytes. In the word_span tables a negative count looks left from
// `from`, and the result is then negative too.
struct SpanCase {
    const char* text;
    int32_t from;
    int32_t count;
    int32_t result;
};

// Going right, the span ends at the next word start, or at count when no word follows: "defun foo"
// from 0 gives 6, "x))" gives 3. Going left, it ends at the start of a word: "(setq foo)" from 8
// gives -2, index 6, while from 6, already a start, it gives -5, index 1.
TEST(WordSpan, Table) {
    const SpanCase cases[] = {
        {"defun foo", 0, 9, 6},
        {"(defun", 0, 6, 1},
        {"ab", 0, 2, 2},
        {"ab  ", 0, 4, 4},
        {"foo-bar", 0, 7, 4},
        {"x))", 0, 3, 3},
        {"", 0, 0, 0},
        {"(setq foo)", 8, -8, -2},
        {"(setq foo)", 6, -6, -5},
        {"(setq foo)", 1, -1, -1},
        {"  ", 2, -2, -2},
        {"ab cd", 5, -5, -2},
        {"ab cd)", 6, -6, -3},
    };
    for (const SpanCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " from " + std::to_string(c.from) + " count " +
                     std::to_string(c.count));
        // The pointer goes into the middle of the text, so for a negative count the bytes to
        // examine lie before it.
        EXPECT_EQ(word_span(c.text + c.from, c.count), c.result);
    }
}

// A combining mark counts as part of a word, so an accent stored as its own code does not split
// the letters around it. Underscore and hyphen do separate words.
TEST(WordCode, LettersMarksAndDigitsOfEveryScript) {
    const struct {
        char32_t code;
        bool word;
    } cases[] = {
        {U'a', true},    {U'Z', true},    {U'7', true},     {U'_', false},   {U'-', false},
        {U'"', false},   {0xE9, true},    {0x3BB, true},    {0x301, true},   {0xE31, true},
        {0x4E2D, true},  {0x20000, true}, {0x663, true},    {0xFF10, true},  {0xA0, false},
        {0xAB, false},   {0xD7, false},   {0x2192, false},  {0x3000, false}, {0x3001, false},
        {0xFF08, false}, {0x2160, false}, {0x1F600, false}, {0xFEFF, false},
    };
    // The cast makes a failure print the code as a hex number, since streams take no char32_t.
    for (const auto& c : cases)
        EXPECT_EQ(is_word_code(c.code), c.word) << std::hex << static_cast<uint32_t>(c.code);
}

TEST(WordSpan, CharactersBeyondAscii) {
    // Spans stay in bytes here: lambda and e-acute take two each and the hyphen one, so the CJK
    // word starts at 5. Some literals are split because a hex escape would swallow a following b,
    // c or d as further digits.
    const SpanCase cases[] = {
        {"\xCE\xBB\xC3\xA9-\xE4\xB8\xAD", 0, 8, 5}, // lambda e-acute - CJK
        {"na\xC3\xAFve caf", 0, 10, 7},
        {"e\xCC\x81 x", 0, 5, 4}, // a mark goes with its letter
        {"ab\xFF"
         "cd",
         0, 5, 3}, // an invalid byte separates words
        {"a\xE2\x86\x92"
         "b",
         0, 5, 4}, // so does an arrow
        {"x na\xC3\xAFve", 8, -8, -6},
        {"x \xE4\xB8\xAD\xE6\x96\x87", 8, -8, -6},
        {"ab\xFF"
         "cd",
         5, -5, -2},
    };
    for (const SpanCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " from " + std::to_string(c.from) + " count " +
                     std::to_string(c.count));
        EXPECT_EQ(word_span(c.text + c.from, c.count), c.result);
    }
}

// In the parenthesis rows count is the distance to the last byte, not the number of bytes left.
// From 11 a count of 2 therefore gives 3, one past the closing parenthesis, and from 14, the end
// of the text, a count of -1 gives 0.
TEST(BlankSpan, Table) {
    const SpanCase cases[] = {
        {"(defun foo (x)", 0, 13, 7},  {"(defun foo (x)", 7, 6, 4}, {"(defun foo (x)", 11, 2, 3},
        {"(defun foo (x)", 14, -1, 0}, {"ab   ", 0, 5, 5},          {"abc", 0, 0, 0},
    };
    for (const SpanCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " from " + std::to_string(c.from));
        EXPECT_EQ(blank_span(c.text + c.from, c.count), c.result);
    }
}

class Words : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
};

// One key press with the cursor before and after it. Rows equal line numbers here, as each
// document is short and opened afresh.
struct MotionCase {
    const char* name;
    const char* doc;
    int row;
    int32_t col; // 1-based
    int key;     // a control code or an extended scan code (then 0 is sent first)
    bool extended;
    int row_after;
    int32_t col_after;
};

// A newline at the end of a document closes its last line and starts no further one, so "ab\n" has
// nowhere to wrap to. After a wrap to the right, a word at column 1 is passed over: "setq x" gives
// column 6. A wrap to the left stops one past the end of the line above, column 5 for "(ab)".
const std::vector<MotionCase> motion_cases = {
    {"right from d to f", "(defun foo-bar (x))\n", 1, 2, ctrl('F'), false, 1, 8},
    {"right across the hyphen", "(defun foo-bar (x))\n", 1, 8, 116, true, 1, 12},
    {"right to x", "(defun foo-bar (x))\n", 1, 12, ctrl('F'), false, 1, 17},
    {"right past the last word", "(defun foo-bar (x))\n", 1, 17, ctrl('F'), false, 1, 20},
    {"right wraps onto a parenthesis", "ab\n  (let\n", 1, 3, ctrl('F'), false, 2, 4},
    {"right wraps past a first word", "ab\nsetq x\n", 1, 3, ctrl('F'), false, 2, 6},
    {"right wraps onto an empty line", "ab\n\ncd\n", 1, 3, ctrl('F'), false, 2, 1},
    {"right at the end of the last line stays", "ab\n", 1, 3, ctrl('F'), false, 1, 3},
    {"right beyond the end of the last line comes back", "ab\n", 1, 9, ctrl('F'), false, 1, 3},
    {"left in a word goes to its start", "(setq foo)\n", 1, 9, ctrl('A'), false, 1, 7},
    {"left on a word start goes to the previous", "(setq foo)\n", 1, 7, 115, true, 1, 2},
    {"left at column 1 wraps up", "(ab)\n(cd)\n", 2, 1, ctrl('A'), false, 1, 5},
    {"left at column 1 of line 1 stays", "(ab)\n", 1, 1, ctrl('A'), false, 1, 1},
    {"left far beyond the end", "(a b)\n", 1, 40, ctrl('A'), false, 1, 4},
    {"left over leading blanks to column 1", "  (\n", 1, 3, ctrl('A'), false, 1, 1},
    {"tab on line 1 does nothing", "\n", 1, 1, TAB, false, 1, 1},
    {"tab inside the line does nothing", "(defun foo (x)\nab\n", 2, 2, TAB, false, 2, 2},
};

TEST_F(Words, MotionTable) {
    for (const MotionCase& c : motion_cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, so each case needs its own reset to start without
        // the document and cursor of the one before.
        reset();
        open_text(c.doc);
        set_row(c.row);
        set_col(c.col);
        if (c.extended)
            run_keys({0, c.key});
        else
            run_keys({c.key});
        EXPECT_EQ(cur_view().cursor.row, c.row_after);
        EXPECT_EQ(cur_view().cursor.col, c.col_after);
        // Index counts bytes from 0 and col counts cells from 1. They differ by exactly one only
        // because every document in this table is plain ASCII.
        EXPECT_EQ(cur_view().cursor.index, c.col_after - 1);
        // Moving, wrapping and the Tabs that do nothing must not mark the document as changed.
        EXPECT_EQ(cur_store().saved, 1);
    }
}

// Two blanks, a parenthesis, lambda, e-acute, a hyphen, two wide CJK
// characters, a blank and a string of accented words.
const char* const accented = "  (\xCE\xBB\xC3\xA9-\xE4\xB8\xAD\xE6\x96\x87 \"na\xC3\xAFve "
                             "caf\xC3\xA9\"\n";

// Index and column drift apart in this line: lambda and e-acute are two bytes but one cell, a CJK
// character three bytes but two cells. The CJK word thus starts at index 8 and column 7, and the
// end of the line is index 29, column 24.
TEST_F(Words, WordsOfLettersBeyondAsciiAreWholeWords) {
    const struct {
        const char* name;
        int32_t from; // byte index
        int key;
        int32_t index_after;
        int col_after;
    } cases[] = {
        {"right from the start to lambda", 0, ctrl('F'), 3, 4},
        {"right from lambda to the CJK word", 3, ctrl('F'), 8, 7},
        {"right from the CJK word into the string", 8, ctrl('F'), 16, 13},
        {"right over the i with diaeresis", 16, ctrl('F'), 23, 19},
        {"right past the last word", 23, ctrl('F'), 29, 24},
        {"left from the end to cafe", 29, ctrl('A'), 23, 19},
        {"left to naive", 23, ctrl('A'), 16, 13},
        {"left to the CJK word", 16, ctrl('A'), 8, 7},
        {"left from inside the CJK word", 11, ctrl('A'), 8, 7},
        {"left to lambda", 8, ctrl('A'), 3, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        open_text(accented);
        cursor_at(1, c.from);
        run_keys({c.key});
        EXPECT_EQ(cur_view().cursor.index, c.index_after);
        EXPECT_EQ(cur_view().cursor.col, c.col_after);
    }
}

// The deletion runs from the cursor to the next word start, taking whatever separates them. From 8
// it removes the CJK word, the blank and the opening quote, so "na\xC3\xAFve" follows the hyphen
// directly. The cursor keeps its index.
TEST_F(Words, CtrlTDeletesAWordBeyondAsciiUpToTheNext) {
    const struct {
        int32_t from;
        const char* left;
    } cases[] = {
        {3, "  (\xE4\xB8\xAD\xE6\x96\x87 \"na\xC3\xAFve caf\xC3\xA9\""},
        {8, "  (\xCE\xBB\xC3\xA9-na\xC3\xAFve caf\xC3\xA9\""}, // as after an ASCII word
        {16, "  (\xCE\xBB\xC3\xA9-\xE4\xB8\xAD\xE6\x96\x87 \"caf\xC3\xA9\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        reset();
        open_text(accented);
        cursor_at(1, c.from);
        run_keys({ctrl('T')});
        EXPECT_EQ(document_text(), c.left);
        EXPECT_EQ(cur_view().cursor.index, c.from);
    }
}

// The line above is "(six 6)", seven characters, so wrapping left puts the cursor at column 8,
// past the closing parenthesis and not on the last word.
TEST_F(Words, LeftFromColumnOneOfLineSevenEndsAfterLineSix) {
    open_text("1\n2\n3\n4\n5\n(six 6)\n(seven)\n");
    cursor_at(7, 0);
    run_keys({ctrl('A')});
    EXPECT_EQ(cursor_number(), 6);
    EXPECT_EQ(cur_view().cursor.col, 8);
}

// Each Tab moves to where the next item of the line above begins: foo at column 8, the parenthesis
// at 12, then 15, just past the end. With no item left the fourth Tab stays there.
TEST_F(Words, TabLinesUpUnderTheItemsAbove) {
    open_text("(defun foo (x)\n\n");
    cursor_at(2, 0);
    std::vector<int> seen;
    for (int i = 0; i < 4; i++) {
        run_keys({TAB});
        seen.push_back(cur_view().cursor.col);
    }
    EXPECT_EQ(seen, (std::vector<int>{8, 12, 15, 15}));
    EXPECT_EQ(document_text(), "(defun foo (x)\n");
    EXPECT_EQ(cur_store().saved, 1);
    // Typing beyond the end of the line is what fills the gap: 14 blanks go in before the y at
    // column 15.
    run_text("y");
    EXPECT_EQ(document_text(), "(defun foo (x)\n              y");
}

} // namespace
