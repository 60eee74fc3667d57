#include "console/console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using console::Cell;
using console::cell_at;

class ConsoleTest : public testing::Test {
  protected:
    void SetUp() override { console::use_memory(); }
};

// Row y from column x, n cells, as text.
std::string text_at(int x, int y, int n) {
    return console::row_text(y).substr(x - 1, n);
}

TEST_F(ConsoleTest, ClrscrFillsOnlyTheWindowInTheCurrentAttribute) {
    console::window(1, 2, 80, 24);
    console::textattr(0x1E);
    console::gotoxy(5, 5);
    console::clrscr();
    EXPECT_EQ(console::wherex(), 1);
    EXPECT_EQ(console::wherey(), 1);
    EXPECT_EQ(cell_at(1, 2), (Cell{' ', 0x1E}));
    EXPECT_EQ(cell_at(80, 24), (Cell{' ', 0x1E}));
    EXPECT_EQ(cell_at(1, 1).attr, 0x07);   // status row untouched
    EXPECT_EQ(cell_at(80, 25).attr, 0x07); // mode row untouched
}

TEST_F(ConsoleTest, CursorIsWindowRelativeAndOutsidePositionsAreIgnored) {
    console::window(1, 2, 80, 24);
    console::gotoxy(10, 3);
    EXPECT_EQ(console::cursor_column(), 10);
    EXPECT_EQ(console::cursor_row(), 4);
    const int outside[][2] = {{0, 1}, {1, 0}, {81, 1}, {1, 24}, {-3, -3}};
    for (const auto& p : outside) {
        SCOPED_TRACE(testing::Message() << p[0] << "," << p[1]);
        console::gotoxy(p[0], p[1]);
        EXPECT_EQ(console::wherex(), 10);
        EXPECT_EQ(console::wherey(), 3);
    }
    console::gotoxy(80, 23); // the window's last cell is inside
    EXPECT_EQ(console::cursor_row(), 24);
}

TEST_F(ConsoleTest, ClreolBlanksToTheWindowEdgeAndKeepsTheCursor) {
    console::window(11, 1, 20, 25);
    for (int x = 1; x <= 80; x++)
        cell_at(x, 3) = Cell{'x', 0x07};
    console::textattr(0x20);
    console::gotoxy(4, 3);
    console::clreol();
    EXPECT_EQ(console::row_text(3).substr(0, 30),
              std::string(13, 'x') + std::string(7, ' ') + std::string(10, 'x'));
    EXPECT_EQ(cell_at(14, 3).attr, 0x20);
    EXPECT_EQ(cell_at(13, 3).attr, 0x07);
    EXPECT_EQ(console::wherex(), 4);
}

TEST_F(ConsoleTest, PutchAdvancesAndWrapsWithinTheWindow) {
    console::window(1, 2, 80, 24);
    console::textattr(0x4F);
    console::gotoxy(79, 1);
    console::putch('a');
    console::putch('b');
    EXPECT_EQ(console::wherex(), 1); // wrapped to the next window row
    EXPECT_EQ(console::wherey(), 2);
    console::putch('c');
    EXPECT_EQ(text_at(79, 2, 2), "ab");
    EXPECT_EQ(cell_at(1, 3), (Cell{'c', 0x4F}));
    // At the window's last cell the cursor stays put.
    console::gotoxy(80, 23);
    console::putch('z');
    console::putch('y');
    EXPECT_EQ(cell_at(80, 24).ch, 'y');
    EXPECT_EQ(cell_at(1, 25).ch, ' ');
}

TEST_F(ConsoleTest, CprintfWritesInTheCurrentAttribute) {
    console::textattr(0x01);
    console::gotoxy(1, 5);
    EXPECT_EQ(console::cprintf("%4i:", 42), 5);
    EXPECT_EQ(text_at(1, 5, 6), "  42: ");
    EXPECT_EQ(cell_at(5, 5).attr, 0x01);
    EXPECT_EQ(console::wherex(), 6);
}

TEST_F(ConsoleTest, PuttextUsesAbsoluteCoordinatesAndClips) {
    console::window(1, 2, 80, 24);
    console::gotoxy(3, 3);
    std::vector<Cell> row;
    for (int i = 0; i < 10; i++)
        row.push_back(Cell{static_cast<unsigned char>('0' + i), 0x17});
    console::puttext(75, 1, 84, 1, row.data()); // runs off the right edge
    EXPECT_EQ(text_at(75, 1, 6), "012345");
    EXPECT_EQ(cell_at(75, 1).attr, 0x17);
    EXPECT_EQ(cell_at(1, 2).ch, ' ');            // nothing wrapped
    console::puttext(-1, 25, 8, 25, row.data()); // starts off the left edge
    EXPECT_EQ(text_at(1, 25, 8), "23456789");
    console::puttext(1, 26, 10, 26, row.data()); // below the screen: nothing
    EXPECT_EQ(console::wherex(), 3);
    EXPECT_EQ(console::wherey(), 3);
}

// The text window's one-line scrolls move rows 3..24 up by one and down by one.
TEST_F(ConsoleTest, MovetextHandlesOverlapBothWays) {
    auto fill = [] {
        for (int y = 1; y <= 25; y++)
            for (int x = 1; x <= 80; x++)
                cell_at(x, y) = Cell{static_cast<unsigned char>('A' + y - 1), 0x07};
    };
    fill();
    console::movetext(1, 3, 80, 24, 1, 2); // up
    EXPECT_EQ(cell_at(1, 2).ch, 'C');
    EXPECT_EQ(cell_at(80, 23).ch, 'X');
    EXPECT_EQ(cell_at(1, 24).ch, 'X'); // the last row keeps its old cells
    EXPECT_EQ(cell_at(1, 25).ch, 'Y');
    fill();
    console::movetext(1, 2, 80, 23, 1, 3); // down
    EXPECT_EQ(cell_at(1, 2).ch, 'B');
    EXPECT_EQ(cell_at(1, 3).ch, 'B');
    EXPECT_EQ(cell_at(80, 24).ch, 'W');
    EXPECT_EQ(cell_at(1, 25).ch, 'Y');
    fill();
    console::movetext(5, 1, 10, 1, 8, 1); // sideways overlap within a row
    EXPECT_EQ(console::row_text(1).substr(4, 10), "AAAAAAAAAA");
    cell_at(5, 1).ch = '1';
    cell_at(6, 1).ch = '2';
    cell_at(7, 1).ch = '3';
    console::movetext(5, 1, 7, 1, 6, 1);
    EXPECT_EQ(text_at(5, 1, 4), "1123");
}

// The terminal looks again only at rows marked changed: every write marks
// its row, and a move of whole rows takes the marks along with the cells.
TEST_F(ConsoleTest, ChangedRowsFollowWritesAndMoves) {
    const auto changed = [] {
        std::string marks;
        for (unsigned char c : console::con.changed_rows)
            marks += c ? '1' : '0';
        return marks.substr(0, 6);
    };
    EXPECT_EQ(changed(), "111111"); // a new screen is changed everywhere
    std::fill(console::con.changed_rows.begin(), console::con.changed_rows.end(), 0);
    console::gotoxy(1, 2);
    console::putch('x');
    Cell c{'y', 0x07};
    console::puttext(3, 4, 3, 4, &c);
    EXPECT_EQ(changed(), "010100");
    console::movetext(1, 2, 80, 5, 1, 3); // down one: rows 2..5 to 3..6
    EXPECT_EQ(changed(), "011010");
    console::movetext(1, 3, 80, 6, 1, 1); // up two: rows 3..6 to 1..4
    EXPECT_EQ(changed(), "101010");
    std::fill(console::con.changed_rows.begin(), console::con.changed_rows.end(), 0);
    console::window(1, 5, 80, 6);
    console::clrscr();
    EXPECT_EQ(changed(), "000011");
}

// A cell holds its combining marks as an entry of a table shared by every
// cell: equal marks are one entry, so cells compare by their entries.
TEST_F(ConsoleTest, CombiningMarksAreEntriesOfOneTable) {
    EXPECT_EQ(console::mark_entry(U""), 0);
    const std::uint16_t acute = console::mark_entry(U"\u0301");
    const std::uint16_t both = console::mark_entry(U"\u0301\u0323");
    EXPECT_NE(acute, 0);
    EXPECT_NE(both, acute);
    EXPECT_EQ(console::mark_entry(U"\u0301"), acute);
    EXPECT_EQ(console::marks_of(Cell{.ch = 'e', .attr = 0x07, .marks = both}), U"\u0301\u0323");
    EXPECT_EQ(console::cell_text(Cell{.ch = 'e', .attr = 0x07, .marks = acute}), "e\u0301");
    // Many marks on one character are kept, up to max_marks.
    std::u32string many(console::max_marks + 3, U'\u0E48');
    many[0] = U'\u0E34';
    const std::uint16_t stacked = console::mark_entry(many);
    EXPECT_EQ(console::marks_of(Cell{.ch = U'\u0E01', .marks = stacked}),
              std::u32string_view(many).substr(0, console::max_marks));
    EXPECT_EQ(console::mark_entry(std::u32string_view(many).substr(0, console::max_marks)),
              stacked);
    // A full table takes no more runs: their cells show without marks.
    for (char32_t m = 0x10000; console::con.mark_runs.size() < 0xFFFE; m++)
        console::mark_entry(std::u32string(1, m));
    EXPECT_EQ(console::mark_entry(U"\u0302"), 0);
    EXPECT_EQ(console::mark_entry(U"\u0301"), acute);
}

TEST_F(ConsoleTest, WindowResetsTheCursorAndRejectsEmptyRectangles) {
    console::window(1, 2, 80, 24);
    console::gotoxy(5, 5);
    console::window(1, 1, 80, 25);
    EXPECT_EQ(console::cursor_column(), 1);
    EXPECT_EQ(console::cursor_row(), 1);
    console::gotoxy(5, 5);
    console::window(10, 10, 5, 5); // empty: the old window and cursor stay
    EXPECT_EQ(console::cursor_column(), 5);
    EXPECT_EQ(console::cursor_row(), 5);
}

TEST_F(ConsoleTest, TextcolorAndBackgroundSetHalvesOfTheAttribute) {
    console::textattr(0x8F);
    console::textcolor(2);
    EXPECT_EQ(console::get_attr(), 0x82);
    console::textbackground(1);
    EXPECT_EQ(console::get_attr(), 0x12);
}

} // namespace
