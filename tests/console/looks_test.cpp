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
using console::term::RowLook;

Cell cell(char32_t ch, unsigned char attr, std::uint16_t marks = 0) {
    return Cell{.ch = ch, .attr = attr, .marks = marks};
}

struct Looked {
    RowLook found;
    std::vector<Cell> look;
    std::vector<char> alike;
};

Looked look_with(const std::vector<Cell>& cells, const std::vector<Cell>& shown, int from, int to) {
    Looked r{{}, std::vector<Cell>(cells.size()), std::vector<char>(cells.size(), 2)};
    r.found = look_row(cells.data(), shown.data(), from, to, r.look.data(), r.alike.data());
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
    const Looked r = look_with(cells, shown, 0, 8);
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
