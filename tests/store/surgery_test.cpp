// Line structure on the in-memory console: joins at both ends of lines and
// of the document, Enter, Ctrl-N and Ctrl-Y, and their refusal under the
// hiding filters.
#include "analysis/filters.h"
#include "screen/cursor.h"
#include "screen/rows.h"
#include "screen/status.h"
#include "screen/view.h"
#include "shell/edit.h"
#include "shell/loop.h"
#include "store/document.h"
#include "store/lines.h"
#include "support/editor.h"

#include "support/codes.h"
#include <vector>

using namespace testing_support;

namespace {

// Puts a text in the editor, plays keys into it and compares the document text, the cursor, the
// saved flag and the drawn rows with what is expected. The table-driven test covers one short case
// per row, while the tests after it take up window scrolling, redrawing, active filters and the
// codes kept beside the text. One test calls the document operations directly, to reach positions
// outside the text. The state is shared by the whole editor, so it is reset before each test.
class Surgery : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
};

// The cursor row counts from 1 and the index from 0, so index 2 in "abcd" stands between b and c.
// The insert field is 0 for overwrite. The expected text has no line end after the last line,
// though the text that is opened has one.
struct StructureCase {
    const char* name;
    const char* doc;
    int row; // cursor window row
    int32_t index;
    int insert;
    std::vector<int> keys;
    const char* text; // the document afterwards
    int row_after;
    int32_t index_after;
    bool modified;
};

// An expected text that ends in a line end therefore has an empty last line: "ab\n" is two lines.
// Rows with a cursor beyond the end (index 5 in "ab") also pin down that neither Enter nor Del
// pads the line with blanks.
const std::vector<StructureCase> structure_cases = {
    {"Enter in the middle splits", "abcd\nz\n", 1, 2, 1, {ENTER}, "ab\ncd\nz", 2, 0, true},
    {"Enter at column 1 moves the whole line down",
     "abcd\n",
     1,
     0,
     1,
     {ENTER},
     "\nabcd",
     2,
     0,
     true},
    {"Enter beyond the end adds an empty line", "ab\nz\n", 1, 5, 1, {ENTER}, "ab\n\nz", 2, 0, true},
    {"Enter at the end of the last line", "ab\n", 1, 2, 1, {ENTER}, "ab\n", 2, 0, true},
    {"Enter in overwrite only moves down", "abcd\nz\n", 1, 2, 0, {ENTER}, "abcd\nz", 2, 0, false},
    {"Enter in overwrite on the last line goes to column 1",
     "abcd\n",
     1,
     2,
     0,
     {ENTER},
     "abcd",
     1,
     0,
     false},
    {"Ctrl-N splits and the cursor stays", "abcd\n", 1, 2, 1, {ctrl('N')}, "ab\ncd", 1, 2, true},
    {"Ctrl-N at the end does nothing", "abcd\n", 1, 4, 1, {ctrl('N')}, "abcd", 1, 4, false},
    {"Backspace at column 1 of line 1 does nothing",
     "ab\ncd\n",
     1,
     0,
     1,
     {BACKSPACE},
     "ab\ncd",
     1,
     0,
     false},
    {"Backspace at column 1 joins with the line above",
     "ab\ncd\n",
     2,
     0,
     1,
     {BACKSPACE},
     "abcd",
     1,
     2,
     true},
    {"Backspace joins the last line onto the one before",
     "a\nb\ncd\n",
     3,
     0,
     1,
     {BACKSPACE},
     "a\nbcd",
     2,
     1,
     true},
    {"Backspace on an empty line removes it",
     "ab\n\ncd\n",
     2,
     0,
     1,
     {BACKSPACE},
     "ab\ncd",
     1,
     2,
     true},
    {"Del beyond the end joins directly", "ab\ncd\n", 1, 5, 1, {0, DEL}, "abcd", 1, 5, true},
    {"Ctrl-G at the end joins", "ab\ncd\n", 1, 2, 1, {ctrl('G')}, "abcd", 1, 2, true},
    {"Del joins an empty line with the next", "\ncd\n", 1, 0, 1, {0, DEL}, "cd", 1, 0, true},
    {"Del joins a line with an empty next", "ab\n\ncd\n", 1, 2, 1, {0, DEL}, "ab\ncd", 1, 2, true},
    {"Del at the end of the last line does nothing",
     "ab\ncd\n",
     2,
     2,
     1,
     {0, DEL},
     "ab\ncd",
     2,
     2,
     false},
    {"Ctrl-Y removes the cursor line", "ab\ncd\nef\n", 2, 1, 1, {ctrl('Y')}, "ab\nef", 2, 1, true},
    {"Ctrl-Y on the first line", "ab\ncd\n", 1, 0, 1, {ctrl('Y')}, "cd", 1, 0, true},
    {"Ctrl-Y on the last line does nothing",
     "ab\ncd\n",
     2,
     0,
     1,
     {ctrl('Y')},
     "ab\ncd",
     2,
     0,
     false},
    {"Ctrl-Y in a one-line document does nothing", "ab\n", 1, 0, 1, {ctrl('Y')}, "ab", 1, 0, false},
};

TEST_F(Surgery, StructureTable) {
    for (const StructureCase& c : structure_cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole table, so each row needs its own reset or it would start
        // from the state the row before left.
        reset();
        open_text(c.doc);
        cur_screen().insert_mode = c.insert;
        cursor_at(c.row, c.index);
        console::push_keys({});
        for (int k : c.keys)
            console::push_keys({k});
        // Adds no keys of its own; it works off those queued above.
        run_keys({});
        EXPECT_EQ(document_text(), c.text);
        EXPECT_EQ(cur_view().cursor.row, c.row_after);
        EXPECT_EQ(cur_view().cursor.index, c.index_after);
        // The flag is 1 while the document is unchanged, so a key that does nothing must not mark
        // it as modified.
        EXPECT_EQ(cur_store().saved, c.modified ? 0 : 1);
        check_list();
        // The window shows the new structure: every row its line.
        for (int i = 0; i < cur_view().rows_shown; i++) {
            const Line* l = line_at(cur_view().row_number[i]);
            ASSERT_NE(l, nullptr) << "window row " << i + 1;
            // Window row 1 is screen row 2, and the text starts in column 7, after a number such
            // as "   9: ". The line is padded with ten blanks before it is cut to ten characters,
            // so for "ab" eight blanks must follow and leftovers of a longer line are caught.
            EXPECT_EQ(
                row_span(i + 2, 7, 10),
                (std::string(line_text(l), static_cast<std::size_t>(line_len(l))) + "          ")
                    .substr(0, 10))
                << "window row " << i + 1;
        }
    }
}

TEST_F(Surgery, EnterAtTheBottomRowScrollsOntoTheNewLine) {
    open_text(numbered(30));
    run_keys({0, CTRL_END, 0, END, ENTER});
    EXPECT_EQ(cur_store().line_count, 31);
    EXPECT_EQ(cur_view().cursor.row, 23);
    EXPECT_EQ(cursor_number(), 24);
    EXPECT_EQ(line_len(cursor_line()), 0);
    EXPECT_EQ(cur_view().row_number[0], 2);
    check_list();
}

TEST_F(Surgery, BackspaceOnTheTopRowStartsTheWindowWithTheJoinedLine) {
    open_text(numbered(40));
    for (int i = 0; i < 9; i++)
        console::push_keys({ctrl('Z')});
    run_keys({});
    ASSERT_EQ(top_number(), 10);
    cursor_at(1, 0);
    run_keys({BACKSPACE});
    EXPECT_EQ(top_number(), 9);
    EXPECT_EQ(cur_view().cursor.row, 1);
    EXPECT_EQ(cursor_number(), 9);
    EXPECT_EQ(std::string(line_text(cursor_line())), "(l9)(l10)");
    EXPECT_EQ(cur_view().cursor.index, 4);
    EXPECT_EQ(row_span(2, 1, 15), "   9: (l9)(l10)");
    check_list();
}

TEST_F(Surgery, CtrlYOnTheTopRowStartsTheWindowWithTheFollowingLine) {
    open_text(numbered(40));
    for (int i = 0; i < 9; i++)
        console::push_keys({ctrl('Z')});
    run_keys({});
    cursor_at(1, 0);
    run_keys({ctrl('Y')});
    EXPECT_EQ(top_number(), 10);
    EXPECT_EQ(std::string(line_text(top_line())), "(l11)");
    EXPECT_EQ(cur_store().line_count, 39);
    check_list();
}

TEST_F(Surgery, JoinsRedrawTheWindow) {
    open_text("ab\ncd\nef\n");
    // The mark is not part of the document, so it disappears only if the join draws the rows
    // again.
    console::gotoxy(70, 3);
    console::putch('#');
    put_cursor();
    cursor_at(2, 0);
    run_keys({BACKSPACE});
    EXPECT_EQ(ch_at(70, 4), ' ');
    EXPECT_EQ(row_span(3, 1, 8), "   2: ef");
}

// Line-structure keys under COM or MAT; both lines stay visible.
TEST_F(Surgery, StructureEditsAreRefusedUnderTheFilters) {
    const int filters[] = {F7, F8};
    for (int filter : filters) {
        SCOPED_TRACE(filter == F7 ? "COM" : "MAT");
        reset();
        open_text("(a\nb)\n");
        run_keys({0, filter});
        // Checked first, since without an active filter the refusals below would prove nothing.
        ASSERT_EQ(cur_filters().full_edit(), 0);
        ASSERT_EQ(cur_view().rows_shown, 2);
        cursor_at(1, 1);
        run_keys({ENTER, ctrl('N'), ctrl('Y')});
        cursor_at(1, 2);
        run_keys({0, DEL, ctrl('G')});
        cursor_at(2, 0);
        run_keys({BACKSPACE, 127});
        EXPECT_EQ(document_text(), "(a\nb)");
        EXPECT_EQ(cur_store().saved, 1);
        // A refused Backspace must not take the cursor to the line above either.
        EXPECT_EQ(cur_view().cursor.row, 2);
        // Edits within a line still work.
        run_text("x");
        run_keys({0, DEL, ctrl('T')});
        cursor_at(1, 1);
        run_keys({BACKSPACE});
        EXPECT_EQ(document_text(), "a\nx");
        EXPECT_EQ(cur_store().saved, 0);
        check_list();
    }
}

TEST_F(Surgery, OperationsRefuseBadArguments) {
    open_text("abc\n");
    const std::vector<std::pair<const char*, int>> refused = {
        {"split before the start", doc_split(DocPos{1, -1})},
        {"insert past the end", doc_insert(DocPos{1, 4}, "x", 1)},
        {"join the last line", doc_join(1)},
        {"delete past the end", doc_delete(DocPos{1, 1}, 3)},
        {"delete before the start", doc_delete(DocPos{1, -1}, 3)},
        {"delete in no line", doc_delete(DocPos{0, 0}, 1)},
        {"delete in a line after the last", doc_delete(DocPos{2, 0}, 1)},
        {"delete the only line", doc_delete_line(1)},
    };
    for (const auto& [name, result] : refused)
        EXPECT_EQ(result, DOC_REFUSED) << name;
    EXPECT_EQ(document_text(), "abc");
    // The same count from index 0 just fits, and leaves an empty line rather than no line.
    EXPECT_EQ(doc_delete(DocPos{1, 0}, 3), DOC_DONE);
    EXPECT_EQ(document_text(), "");
    EXPECT_EQ(delete_line(1), -1); // the only line
    check_list();
}

TEST_F(Surgery, SplitAndJoinCarryTheCodes) {
    open_text("(a \"s\")\n");
    cursor_at(1, 3);
    run_keys({ctrl('N')});
    // The split at index 3 leaves three characters above and four below. The codes move with their
    // characters: the quote's goes from index 3 to 0 and the closing parenthesis's from 6 to 3.
    // The join must bring both back.
    ASSERT_EQ(line_len(line_at(2)), 4);
    EXPECT_EQ(codes_of(line_at(1))[0], 1);
    EXPECT_EQ(codes_of(line_at(2))[0], 129); // the string's opening quote
    EXPECT_EQ(codes_of(line_at(2))[3], 1);
    cursor_at(1, 3);
    run_keys({0, DEL});
    EXPECT_EQ(document_text(), "(a \"s\")");
    EXPECT_EQ(codes_of(line_at(1))[3], 129);
    EXPECT_EQ(codes_of(line_at(1))[6], 1);
    check_list();
}

} // namespace
