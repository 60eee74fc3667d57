// Keys that come faster than they are drawn: the window is drawn once the
// input runs out, and then shows exactly what drawing after every key shows.
#include "console/console.h"
#include "support/editor.h"

#include <string>
#include <vector>

using namespace testing_support;

namespace {

// The keys of one command each; an extended key is 0 and its scan code.
using Script = std::vector<std::vector<int>>;

struct Seen {
    std::vector<console::Cell> cells;
    int x, y;
};

// A document with long lines (the window moves sideways), comments (COM
// hides them) and nesting deeper than one colour cycle.
std::string document() {
    std::string doc;
    for (int i = 1; i <= 120; i++) {
        if (i % 7 == 0) doc += "; a comment line " + std::to_string(i) + "\n";
        doc += "(defun f" + std::to_string(i) + " (a) ((((((((((a))))))))))";
        if (i % 5 == 0) doc += std::string(100, 'x') + " (tail)";
        doc += "\n";
    }
    return doc;
}

Seen run(const Script& script, bool at_once) {
    reset();
    open_text(document());
    if (at_once) {
        for (const auto& keys : script)
            for (int k : keys)
                console::push_keys({k});
        run_keys({});
    } else {
        for (const auto& keys : script) {
            for (int k : keys)
                console::push_keys({k});
            run_keys({});
        }
    }
    return {console::con.cells, console::cursor_column(), console::cursor_row()};
}

TEST(Typeahead, KeysAtOnceLeaveTheScreenAsKeysOneAtATime) {
    const std::vector<int> pgdn{0, PGDN}, pgup{0, PGUP}, down{0, DOWN}, up{0, UP};
    const std::vector<int> end{0, END}, home{0, HOME};
    const std::vector<Script> scripts = {
        {pgdn, pgdn, pgdn, down, down, pgup},
        // The cursor on the bottom row: each Down scrolls by a line.
        {pgdn, {ctrl('Q'), 'x'}, down, down, down, down, up},
        {pgdn, down, down, down, down, down, end, down, home, pgdn},
        {{ctrl('Z')}, {ctrl('Z')}, {ctrl('W')}, pgdn, {'('}, {'q'}, pgdn, pgup},
        {pgdn, {0, F6}, pgdn, {0, F6}, down},
        {{0, F7}, pgdn, down, down, {0, F9}, pgdn, {0, F7}, pgup},
        {{0, CTRL_PGDN}, pgup, up, up, {ctrl('Q'), '['}, {0, CTRL_PGUP}},
    };
    for (size_t i = 0; i < scripts.size(); i++) {
        Seen one = run(scripts[i], false);
        Seen all = run(scripts[i], true);
        EXPECT_TRUE(one.cells == all.cells) << "script " << i;
        EXPECT_EQ(one.x, all.x) << "script " << i;
        EXPECT_EQ(one.y, all.y) << "script " << i;
    }
}

} // namespace
