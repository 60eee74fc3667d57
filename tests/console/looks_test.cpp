#include "console/looks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using console::Cell;
using console::term::cleared;
using console::term::four_alike_end;
using console::term::look_row;
using console::term::look_row_plain;
using console::term::RowLook;

Cell cell(char32_t ch, unsigned char attr, std::uint16_t marks = 0) {
    return Cell{.ch = ch, .attr = attr, .marks = marks};
}

struct Looked {
    RowLook found;
    std::vector<Cell> look;
    std::vector<char> alike;
};

Looked look_with(bool fast, const std::vector<Cell>& cells, const std::vector<Cell>& shown,
                 int from, int to) {
    Looked r{{}, std::vector<Cell>(cells.size()), std::vector<char>(cells.size(), 2)};
    r.found = (fast ? look_row : look_row_plain)(cells.data(), shown.data(), from, to,
                                                 r.look.data(), r.alike.data());
    return r;
}

// A blank after a parenthesis takes its colour, unless it blinks or its
// background differs; a blank where the row was cleared in its background
// shows already; the counts start at the first cell the terminal lacks.
TEST(LookRow, BlanksAndClearedCells) {
    const std::vector<Cell> cells = {
        cell('(', 0x1E), cell(' ', 0x17), cell(' ', 0x17, 3), cell(' ', 0x97),
        cell(' ', 0x27), cell('a', 0x07), cell(' ', 0x07),    cell(' ', 0x07),
    };
    std::vector<Cell> shown = cells;
    shown[5] = cell('b', 0x07);
    shown[6] = cell(' ', 0x03, cleared); // cleared in the same background
    shown[7] = cell(' ', 0x13, cleared); // cleared in another
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast);
        const Looked r = look_with(fast, cells, shown, 0, 8);
        EXPECT_EQ(r.look[1].attr, 0x1E);
        EXPECT_EQ(r.look[2].attr, 0x1E); // a space with a mark is a blank too
        EXPECT_EQ(r.look[3].attr, 0x97);
        EXPECT_EQ(r.look[4].attr, 0x27);
        EXPECT_EQ(r.look[2].marks, 3);
        EXPECT_EQ(r.found.first, 1); // its look is not the cell as stored
        EXPECT_EQ(r.alike[6], 1);
        EXPECT_EQ(r.alike[7], 0);
        EXPECT_FALSE(r.found.plain);
    }
}

// Four cells at a time give what one at a time gives, over random rows of
// blanks, marks, blinking, wide and control characters, against a terminal
// that shows the same cells, other ones, cleared or unknown ones.
TEST(LookRow, FastPassAgreesWithThePlainOne) {
    std::mt19937 rng(7);
    const char32_t chars[] = {U' ',      U' ', U' ', U'a', U'(',   U')',
                              0x1F,      0x7E, 0x7F, 0xE9, 0x4E2D, console::wide_right,
                              0xFFFFFFFF};
    const unsigned char attrs[] = {0x07, 0x17, 0x1E, 0x1F, 0x70, 0x87, 0x97, 0x0E, 0x10};
    const auto pick = [&](const auto& table) {
        return table[rng() % (sizeof(table) / sizeof(table[0]))];
    };
    for (int round = 0; round < 4000; round++) {
        const int width = 1 + static_cast<int>(rng() % 90);
        const bool ascii = rng() % 3 == 0;
        std::vector<Cell> cells(static_cast<size_t>(width)), shown(cells.size());
        for (Cell& c : cells)
            c = cell(ascii ? U' ' + rng() % 95 : pick(chars), pick(attrs),
                     rng() % 8 == 0 ? static_cast<std::uint16_t>(1 + rng() % 4) : 0);
        for (size_t i = 0; i < cells.size(); i++) {
            switch (rng() % 5) {
            case 0:
                shown[i] = cell(U' ', pick(attrs), cleared);
                break;
            case 1:
                shown[i] = cell(pick(chars), pick(attrs));
                break;
            case 2:
                shown[i] = Cell{0xFFFFFFFF};
                break;
            default:
                shown[i] = cells[i];
                break;
            }
        }
        // The terminal often shows the look itself.
        const Looked plain_look = look_with(false, cells, shown, 0, width);
        for (size_t i = 0; i < cells.size(); i++)
            if (rng() % 2) shown[i] = plain_look.look[i];
        const int from = static_cast<int>(rng() % static_cast<unsigned>(width + 1));
        const int to = from + static_cast<int>(rng() % static_cast<unsigned>(width - from + 1));
        SCOPED_TRACE(testing::Message() << "round " << round << " from " << from << " to " << to);
        const Looked a = look_with(false, cells, shown, from, to);
        const Looked b = look_with(true, cells, shown, from, to);
        EXPECT_EQ(a.found.first, b.found.first);
        EXPECT_EQ(a.found.changed, b.found.changed);
        EXPECT_EQ(a.found.showing, b.found.showing);
        EXPECT_EQ(a.found.plain, b.found.plain);
        for (int x = 0; x < to; x++)
            ASSERT_EQ(a.look[static_cast<size_t>(x)], b.look[static_cast<size_t>(x)]) << x;
        for (int x = from; x < to; x++)
            ASSERT_EQ(a.alike[static_cast<size_t>(x)], b.alike[static_cast<size_t>(x)]) << x;
        if (HasFailure()) break;
    }
}

// A run ends at the fourth cell in a row that the terminal shows, counted
// from the cell after `last`; `last` follows the cells it does not show.
TEST(FourAlikeEnd, MatchesItsDefinition) {
    std::mt19937 rng(11);
    for (int round = 0; round < 3000; round++) {
        const int n = static_cast<int>(rng() % 80);
        std::vector<char> alike(static_cast<size_t>(n));
        const unsigned dense = 1 + rng() % 6;
        for (char& a : alike)
            a = rng() % 8 < dense ? 1 : 0;
        const int at = n == 0 ? 0 : static_cast<int>(rng() % static_cast<unsigned>(n));
        const int end = at + static_cast<int>(rng() % static_cast<unsigned>(n - at + 1));
        // The cells between `last` and `at` are shown, as the run found them.
        const int last0 = at - 1 - static_cast<int>(rng() % 3);
        for (int q = std::max(last0 + 1, 0); q < at; q++)
            alike[static_cast<size_t>(q)] = 1;
        // The definition, cell by cell.
        int want_last = last0, want = std::max(at, end);
        for (int p = at; p < end; p++) {
            bool four = p - 3 > last0;
            for (int q = std::max(p - 3, 0); q <= p && four; q++)
                four = alike[static_cast<size_t>(q)] != 0;
            if (four) {
                want = p;
                break;
            }
            if (!alike[static_cast<size_t>(p)]) want_last = p;
        }
        if (want < end) want_last = want - 4;
        int last = last0;
        SCOPED_TRACE(testing::Message() << "round " << round << " at " << at << " end " << end);
        ASSERT_EQ(four_alike_end(alike.data(), at, end, last), want);
        ASSERT_EQ(last, want_last);
    }
}

} // namespace
