// The cursor, editing and the window on lines of UTF-8 text and tabs: motion
// and deletion by whole characters, overwriting, Up and Down keeping the
// display column, Tab alignment, typed UTF-8, sideways scrolling with its
// markers, search results and pastes.
#include "analysis/lexer.h"
#include "screen/colours.h"
#include "screen/cursor.h"
#include "screen/rows.h"
#include "screen/status.h"
#include "screen/view.h"
#include "shell/edit.h"
#include "shell/loop.h"
#include "store/lines.h"
#include "support/editor.h"

#include <string>
#include <tuple>
#include <vector>

using namespace testing_support;

namespace {

class Characters : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
};

// a, a tab, lambda (2 bytes), a wide character (3 bytes), e with a combining
// acute (3 bytes), z.
const std::string mixed = "a\t\xCE\xBB\xE6\xBC\xA2"
                          "e\xCC\x81z";
const std::vector<int32_t> mixed_starts = {0, 1, 2, 4, 7, 10, 11};
const std::vector<int> mixed_columns = {1, 2, 9, 10, 12, 13, 14};

std::string position() {
    return row_span(1, 1, 8);
}

TEST_F(Characters, LeftAndRightStepOverWholeCharactersAndTabs) {
    open_text(mixed + "\n");
    for (std::size_t k = 0; k < mixed_starts.size(); k++) {
        SCOPED_TRACE("character " + std::to_string(k));
        EXPECT_EQ(cur_view().cursor.index, mixed_starts[k]);
        EXPECT_EQ(cur_view().cursor.col, mixed_columns[k]);
        EXPECT_EQ(console::wherex(), cur_view().gutter + mixed_columns[k]);
        char want[16];
        std::snprintf(want, sizeof want, "   1:%-3i", mixed_columns[k]);
        EXPECT_EQ(position(), want);
        run_keys({0, RIGHT});
    }
    EXPECT_EQ(cur_view().cursor.index, 12); // past the end: one column a step
    for (std::size_t k = mixed_starts.size(); k-- > 0;) {
        run_keys({0, LEFT});
        EXPECT_EQ(cur_view().cursor.index, mixed_starts[k]) << "back to character " << k;
        EXPECT_EQ(cur_view().cursor.col, mixed_columns[k]);
    }
    run_keys({0, END});
    EXPECT_EQ(cur_view().cursor.index, 11);
    EXPECT_EQ(cur_view().cursor.col, 14);
    run_keys({ctrl('A')}); // word left lands on lambda: its letters make one word
    EXPECT_EQ(cur_view().cursor.index, 2);
    EXPECT_EQ(cur_view().cursor.col, 9);
    EXPECT_EQ(row_span(2, 7, 14), "a       \u03BB\u6F22e\u0301z ");
}

TEST_F(Characters, AByteOrderMarkShowsAsNothingAndIsKeptOnSave) {
    const std::string bom = "\xEF\xBB\xBF", text = "(a \xCE\xBB)\n(b)\n";
    open_text(bom + text, "doc.el");
    const std::string path = temp_path("doc.el");
    EXPECT_EQ(row_span(2, 7, 7), "(a \u03BB)  ");
    EXPECT_EQ(position(), "   1:1  ");
    EXPECT_EQ(console::wherex(), cur_view().gutter + 1);
    run_keys({0, RIGHT});
    EXPECT_EQ(cur_view().cursor.index, 1);
    EXPECT_EQ(cur_view().cursor.col, 2);
    run_keys({0, F2});
    EXPECT_EQ(read_file(path), bom + text) << "saved byte for byte";
    // Column 1 is after the mark: typing there, and Backspace, leave it be.
    run_keys({0, HOME, 'x', BACKSPACE, BACKSPACE, 'y', 0, F2});
    EXPECT_EQ(read_file(path), bom + "y" + text);
    EXPECT_EQ(document_text(), "y" + text.substr(0, text.size() - 1));
    // A file of the mark alone is one empty line, and keeps its mark.
    reset();
    open_text(bom, "only.el");
    EXPECT_EQ(cur_store().line_count, 1);
    EXPECT_EQ(document_text(), "");
    run_keys({0, F2});
    EXPECT_EQ(read_file(temp_path("only.el")), bom + "\n");
}

TEST_F(Characters, AFormFeedIsCaretLInTheCommentColourInTheDialects) {
    open_text("a\fb\n\f\n", "doc.el");
    EXPECT_EQ(row_span(2, 7, 5), "a^Lb ");
    EXPECT_EQ(row_span(3, 7, 3), "^L ");
    EXPECT_EQ(attr_at(8, 2), colour_comment);
    EXPECT_EQ(attr_at(9, 2), colour_comment);
    EXPECT_EQ(attr_at(10, 2), colour_text);
    // One character in two columns.
    for (const auto& [key, index, column] :
         {std::tuple{RIGHT, 1, 2}, {RIGHT, 2, 4}, {LEFT, 1, 2}}) {
        run_keys({0, key});
        EXPECT_EQ(cur_view().cursor.index, index);
        EXPECT_EQ(cur_view().cursor.col, column);
    }
    EXPECT_EQ(console::wherex(), cur_view().gutter + 2);
    run_keys({0, DEL});
    EXPECT_EQ(row_span(2, 7, 3), "ab ");
    // The classic syntax shows its glyph, in one column.
    reset();
    open_text("a\fb\n");
    EXPECT_EQ(row_span(2, 7, 3), "a\u2640b");
    run_keys({0, RIGHT, 0, RIGHT});
    EXPECT_EQ(cur_view().cursor.col, 3);
}

TEST_F(Characters, DeletionTakesWholeCharacters) {
    const struct {
        const char* name;
        std::vector<int> keys;
        std::string left;
        int32_t index;
        int col;
    } cases[] = {
        {"Del on the tab",
         {0, RIGHT, 0, DEL},
         "a\xCE\xBB\xE6\xBC\xA2"
         "e\xCC\x81z",
         1,
         2},
        {"Del on lambda",
         {0, RIGHT, 0, RIGHT, 0, DEL},
         "a\t\xE6\xBC\xA2"
         "e\xCC\x81z",
         2,
         9},
        {"Del on e and its mark",
         {0, END, 0, LEFT, 0, LEFT, 0, DEL},
         "a\t\xCE\xBB\xE6\xBC\xA2z",
         7,
         12},
        {"Backspace after the wide character",
         {0, END, 0, LEFT, 0, LEFT, BACKSPACE},
         "a\t\xCE\xBB"
         "e\xCC\x81z",
         4,
         10},
        {"Backspace after the tab",
         {0, RIGHT, 0, RIGHT, BACKSPACE},
         "a\xCE\xBB\xE6\xBC\xA2"
         "e\xCC\x81z",
         1,
         2},
        {"Ctrl-T from lambda", {0, RIGHT, 0, RIGHT, ctrl('T')}, "a\t", 2, 9},
        {"Ctrl-Q Y from the wide character",
         {0, END, 0, LEFT, 0, LEFT, 0, LEFT, ctrl('Q'), 'y'},
         "a\t\xCE\xBB",
         4,
         10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        open_text(mixed + "\n");
        for (int k : c.keys)
            console::push_keys({k});
        run_keys({});
        EXPECT_TRUE(document_text() == c.left) << document_text();
        EXPECT_EQ(cur_view().cursor.index, c.index);
        EXPECT_EQ(cur_view().cursor.col, c.col);
        check_list();
    }
}

TEST_F(Characters, BackspaceFromTheEndRemovesOneCharacterAtATime) {
    open_text(mixed + "\n");
    run_keys({0, END});
    for (std::size_t k = mixed_starts.size() - 1; k-- > 0;) {
        run_keys({BACKSPACE});
        EXPECT_TRUE(document_text() == mixed.substr(0, static_cast<std::size_t>(mixed_starts[k])))
            << "after removing character " << k;
        EXPECT_EQ(cur_view().cursor.col, mixed_columns[k]);
    }
}

TEST_F(Characters, OverwriteReplacesOneWholeCharacter) {
    open_text("a\xE6\xBC\xA2"
              "b\n");
    run_keys({0, INS, 0, RIGHT, 'x'});
    EXPECT_EQ(document_text(), "axb");
    EXPECT_EQ(cur_view().cursor.col, 3);
    run_keys({0, HOME});
    run_text("\xCE\xBB"); // typed lambda over the a
    EXPECT_EQ(document_text(), "\xCE\xBBxb");
    run_keys({0, INS});
    run_text("\xC3\xA9"); // typed e acute, inserted
    EXPECT_EQ(document_text(), "\xCE\xBB\xC3\xA9xb");
    EXPECT_EQ(cur_view().cursor.index, 4);
    EXPECT_EQ(cur_view().cursor.col, 3);
    EXPECT_EQ(cur_store().saved, 0);
    check_list();
}

TEST_F(Characters, TypedUTF8ThatIsNoTextIsIgnored) {
    open_text("ab\n");
    // A C1 control, a surrogate, and a lead byte followed by a key: the key
    // still counts.
    run_text("\xC2\x9B\xED\xA0\x80");
    console::push_keys({0xCE, 0, RIGHT});
    run_keys({});
    EXPECT_EQ(document_text(), "ab");
    EXPECT_EQ(cur_store().saved, 1);
    EXPECT_EQ(cur_view().cursor.col, 2);
}

TEST_F(Characters, UpAndDownKeepTheDisplayColumn) {
    open_text("abcdefghij\n\tx\n\xE6\xBC\xA2\xE5\xAD\x97\xE6\xBC\xA2\xE5\xAD\x97\nabcdefghij\n");
    cursor_at(1, 5); // on f, column 6
    run_keys({0, DOWN});
    EXPECT_EQ(cur_view().cursor.index, 0); // column 6 lies in the tab: its start
    EXPECT_EQ(cur_view().cursor.col, 1);
    run_keys({0, DOWN});
    EXPECT_EQ(cur_view().cursor.index, 6); // column 6 is the right half of the third wide character
    EXPECT_EQ(cur_view().cursor.col, 5);
    run_keys({ctrl('X')});
    EXPECT_EQ(cur_view().cursor.index, 5); // back on column 6 where a column is a character
    EXPECT_EQ(cur_view().cursor.col, 6);
    run_keys({0, UP, 0, UP, 0, UP});
    EXPECT_EQ(cursor_number(), 1);
    EXPECT_EQ(cur_view().cursor.col, 6);
}

TEST_F(Characters, TabAlignsUnderTheItemsOfTheLineAboveInDisplayColumns) {
    open_text("\t(defun foo\n\n\xE6\xBC\xA2\xE5\xAD\x97 (x\n\n");
    cursor_at(2, 0);
    const int stops[] = {9, 16, 19, 19};
    for (int want : stops) {
        run_keys({TAB});
        EXPECT_EQ(cur_view().cursor.col, want);
    }
    run_text("y"); // the gap becomes blanks, one a column
    EXPECT_EQ(line_len(line_at(2)), 19);
    cursor_at(4, 0);
    run_keys({TAB});
    EXPECT_EQ(cur_view().cursor.col, 6); // under the parenthesis after two wide characters
}

TEST_F(Characters, TypingPastTheRightEdgeMovesTheWindowAndKeepsTheOrder) {
    open_text("\n(next)\n");
    std::string typed;
    for (int i = 0; i < 100; i++)
        typed += static_cast<char>('a' + i % 26);
    run_text(typed);
    EXPECT_TRUE(line_len(line_at(1)) == 100 && std::string(line_text(line_at(1)), 100) == typed);
    EXPECT_EQ(cur_view().cursor.col, 101);
    EXPECT_EQ(cur_view().left_col.n, 48);
    // The cursor shows, and every row is drawn from the same column.
    EXPECT_EQ(console::wherex(), cur_view().gutter + 101 - 48);
    EXPECT_EQ(row_span(2, 7, 74), ascii_view(typed));
    EXPECT_EQ(row_span(3, 7, 74), ascii_view("(next)"));
    EXPECT_EQ(row_span(2, 7, 1), "\u00AB");
    EXPECT_EQ(row_span(3, 7, 1), "\u00AB"); // its text lies left of the window
    run_keys({0, DOWN});
    EXPECT_EQ(cur_view().left_col.n, 48); // past the end of (next): still column 101
    EXPECT_EQ(cur_view().cursor.col, 101);
    run_keys({0, HOME});
    EXPECT_EQ(cur_view().left_col.n, 0);
    EXPECT_EQ(row_span(3, 7, 7), "(next) ");
}

TEST_F(Characters, EndOnALongLineShowsItsTailAndTheMarkers) {
    std::string line;
    for (int i = 0; i < 10000; i++)
        line += i % 2 ? "\xCE\xBB" : "x";
    open_text(line + "\n(short)\n");
    EXPECT_EQ(row_span(2, 79, 2), "x\u00BB"); // cut at the right edge
    run_keys({0, END});
    EXPECT_EQ(cur_view().cursor.index, 15000);
    EXPECT_EQ(cur_view().cursor.col, 10001);
    const int x = console::wherex();
    EXPECT_GT(x, cur_view().gutter + 1);
    EXPECT_LT(x, cur_view().right_edge);
    EXPECT_EQ(cur_view().left_col.n % 24, 0);
    EXPECT_EQ(row_span(2, 7, 1), "\u00AB");
    EXPECT_EQ(row_span(2, x - 1, 2), "\u03BB "); // the last character, then the cursor
    EXPECT_EQ(row_span(2, 80, 1), " ");          // the end shows: no marker
    EXPECT_EQ(row_span(3, 7, 74), "\u00AB" + std::string(73, ' '));
    run_keys({0, LEFT});
    EXPECT_EQ(cur_view().cursor.index, 14998);
    run_keys({0, HOME});
    EXPECT_EQ(row_span(2, 7, 3), "x\u03BBx");
}

TEST_F(Characters, MatchesAndMarksStandInTheirDisplayColumns) {
    open_text("\t\xE6\xBC\xA2 foo\n");
    console::push_keys({ctrl('Q'), 'f'});
    console::push_text("foo\r");
    run_keys({ENTER});
    EXPECT_EQ(cur_view().cursor.index, 5);
    for (int x = 18; x <= 20; x++)
        EXPECT_EQ(attr_at(x, 2), colour_match) << "column " << x;
    EXPECT_NE(attr_at(17, 2), colour_match);
    EXPECT_EQ(cur_view().cursor.col, 12);
    EXPECT_EQ(position(), "   1:12 ");
    console::push_keys({ctrl('Q'), 'v'});
    console::push_text("foo");
    run_keys({ENTER});
    for (int x = 18; x <= 20; x++)
        EXPECT_EQ(attr_at(x, 2), colour_found) << "column " << x;
    EXPECT_NE(attr_at(17, 2), colour_found);
}

TEST_F(Characters, APasteGoesInAsItStands) {
    open_text("XY\n(z)\n");
    cursor_at(1, 1);
    cur_screen().insert_mode = 0; // a paste inserts in either mode
    console::push_paste("a\tb\r\n  c\xCE\xBB\x1b[A\rd");
    run_keys({});
    EXPECT_TRUE(document_text() == "Xa\tb\n  c\xCE\xBB\x1b[A\ndY\n(z)") << document_text();
    EXPECT_EQ(cur_store().line_count, 4);
    EXPECT_EQ(cursor_number(), 3);
    EXPECT_EQ(cur_view().cursor.index, 1);
    EXPECT_EQ(cur_store().saved, 0);
    check_list();
}

TEST_F(Characters, APasteLongerThanTheWindowLeavesTheCursorAfterIt) {
    std::string text;
    for (int i = 0; i < 20000; i++)
        text += "(line " + std::to_string(i) + ")\n";
    open_text("\n");
    console::push_paste(text);
    run_keys({});
    EXPECT_EQ(cur_store().line_count, 20001);
    EXPECT_EQ(cursor_number(), 20001);
    EXPECT_EQ(cur_view().cursor.row, cur_view().text_rows);
    EXPECT_EQ(cur_view().cursor.index, 0);
    check_list();
}

TEST_F(Characters, WhileAFilterHidesLinesAPasteWithALineBreakIsRefused) {
    open_text("(a)\n; c\n");
    run_keys({0, F7});
    console::push_paste("x\ny");
    Stopped s = stop_when_keys_run_out({}, [] { run_keys({}); });
    EXPECT_NE(s.rows[24].find("line breaks"), std::string::npos) << s.rows[24];
    run_keys({2}); // the notice takes a key
    EXPECT_EQ(document_text(), "(a)\n; c");
    EXPECT_EQ(cur_store().saved, 1);
    console::push_paste("x\ty");
    run_keys({});
    EXPECT_EQ(document_text(), "x\ty(a)\n; c");
}

} // namespace
