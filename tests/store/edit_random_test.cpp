// A seeded random run of editing and motion keys over the sample program,
// with the list checked after every key.
#include "analysis/filters.h"
#include "screen/cursor.h"
#include "screen/rows.h"
#include "screen/view.h"
#include "shell/edit.h"
#include "store/lines.h"
#include "support/editor.h"

#include <random>
#include <vector>

using namespace testing_support;

namespace {

// Keys that edit or move without prompting or leaving; an extended key is
// its scan code plus 1000.
const std::vector<int> random_keys = {
    'a',
    '(',
    ')',
    ' ',
    '"',
    ';',
    'z',
    '1',
    ENTER,
    BACKSPACE,
    127,
    TAB,
    ctrl('G'),
    ctrl('T'),
    ctrl('N'),
    ctrl('Y'),
    ctrl('V'),
    ctrl('A'),
    ctrl('F'),
    ctrl('D'),
    ctrl('S'),
    ctrl('E'),
    ctrl('X'),
    ctrl('W'),
    ctrl('Z'),
    ctrl('C'),
    ctrl('R'),
    1000 + DEL,
    1000 + HOME,
    1000 + END,
    1000 + UP,
    1000 + DOWN,
    1000 + LEFT,
    1000 + RIGHT,
    1000 + PGUP,
    1000 + PGDN,
    1000 + CTRL_LEFT,
    1000 + CTRL_RIGHT,
    1000 + INS,
    1000 + F5,
    1000 + F6,
    1000 + F7,
    1000 + F8,
    1000 + F9,
    1000 + CTRL_PGUP,
    1000 + CTRL_PGDN,
    1000 + CTRL_HOME,
    1000 + CTRL_END,
};

TEST(EditRandom, SampleStaysWholeUnderThousandsOfKeys) {
    reset();
    open_path(TESSALY_SOURCE_DIR "/examples/sample.lsp");
    ASSERT_GT(cur_store().line_count, 1);
    std::mt19937 rng(20240607);
    std::uniform_int_distribution<std::size_t> pick(0, random_keys.size() - 1);
    for (int step = 0; step < 4000; step++) {
        int key = random_keys[pick(rng)];
        // The filters and the gutter are switched rarely, so edits dominate.
        if (key >= 1000 + F6 && key <= 1000 + F9 && rng() % 8 != 0) key = 'b';
        SCOPED_TRACE("step " + std::to_string(step) + " key " + std::to_string(key));
        if (key >= 1000)
            run_keys({0, key - 1000});
        else
            run_keys({key});
        ASSERT_NO_FATAL_FAILURE(check_list());
        ASSERT_EQ(cur_view().cursor.index, cur_view().cursor.col - 1);
        ASSERT_GE(cur_view().cursor.row, 1);
        ASSERT_LE(cur_view().cursor.row, cur_view().rows_shown);
        if (HasFailure()) break;
    }
}

} // namespace
