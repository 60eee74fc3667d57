// What the bars say about keys that would otherwise pass in silence: the
// first key of a two-key command while the second is awaited, the typing
// mode, a save, and a refused command, each until the next key.
#include "analysis/filters.h"
#include "screen/rows.h"
#include "shell/loop.h"
#include "shell/message.h"
#include "store/block.h"
#include "store/lines.h"
#include "support/editor.h"

#include <unistd.h>

#include <vector>

using namespace testing_support;

namespace {

class Notices : public ::testing::Test {
  protected:
    void SetUp() override {
        reset();
        console::con.resize_hook = redraw_after_resize;
    }
    void TearDown() override { console::con.resize_hook = nullptr; }
};

// The mode line as it stands with no notice, at 80 columns.
std::string plain_mode_line() {
    return row_span(25, 30, 14) + "|" + row_span(25, 50, 7);
}

TEST_F(Notices, APendingCtrlKOrCtrlQShowsUntilItsSecondKey) {
    open_text("(a)\n(b)\n");
    const std::string blank = row_span(1, 27, 2);
    ASSERT_EQ(blank, "  ");
    // The keys end in the middle of a command: its first key shows.
    run_keys({ctrl('K')});
    EXPECT_EQ(row_span(1, 26, 4), " ^K ");
    run_keys({ctrl('Q')});
    EXPECT_EQ(row_span(1, 27, 2), "^Q");
    // Whole commands, plain or with an extended second key, leave nothing.
    for (int second : {int('x'), 0}) {
        SCOPED_TRACE(second);
        run_keys({ctrl('K'), 'b'});
        EXPECT_EQ(row_span(1, 27, 2), blank);
        if (second == 0)
            run_keys({ctrl('Q'), 0, F5});
        else
            run_keys({ctrl('Q'), second});
        EXPECT_EQ(row_span(1, 27, 2), blank);
    }
    // A resize while the second key is awaited draws the status line whole,
    // the pending key with it.
    console::push_keys({ctrl('K')});
    console::push_resize(120, 30);
    run_keys({});
    EXPECT_EQ(row_span(1, 27, 2), "^K");
    run_keys({ctrl('K'), 'h'});
    EXPECT_EQ(row_span(1, 27, 2), blank);
}

TEST_F(Notices, OverwriteModeShowsOverWhereInsertStands) {
    open_text("(a)\n");
    EXPECT_EQ(row_span(1, 20, 6), "Insert");
    run_keys({0, INS});
    EXPECT_EQ(row_span(1, 19, 8), " Over   ");
    run_keys({ctrl('V')});
    EXPECT_EQ(row_span(1, 20, 6), "Insert");
}

TEST_F(Notices, F2SaysWhatItSavedUntilTheNextKey) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(temp_path("").c_str()), 0);
    open_text("(a)\n(b)\n(c)\n", "three.lsp");
    cur_store().file_name = "three.lsp";
    const std::string mode = plain_mode_line();
    run_keys({'x', 0, F2});
    EXPECT_EQ(read_file("three.lsp"), "x(a)\n(b)\n(c)\n");
    const std::string said = " Saved three.lsp (3 lines). ";
    EXPECT_EQ(row_span(25, 1, 80), said + std::string(80 - said.size(), ' '));
    for (int x = 1; x <= 80; x++)
        EXPECT_EQ(attr_at(x, 25), 0x17) << "column " << x;
    // The notice outlives a resize and goes at the next key.
    console::push_resize(100, 30);
    run_keys({});
    EXPECT_EQ(row_span(30, 1, static_cast<int>(said.size())), said);
    console::push_resize(80, 25);
    run_keys({0, DOWN});
    EXPECT_EQ(plain_mode_line(), mode);
    EXPECT_EQ(row_span(25, 1, 28), " Syntax: Classic" + std::string(12, ' '));
    // A name too long for the row shows its end, the count after it whole.
    cur_store().file_name = std::string(100, 'n') + ".lsp";
    run_keys({0, F2});
    EXPECT_EQ(row_span(25, 1, 10), " Saved ...");
    EXPECT_EQ(row_span(25, 63, 18), "n.lsp (3 lines).  ");
    ::unlink(cur_store().file_name.c_str());
    EXPECT_EQ(chdir(cwd), 0);
}

// Each refused command says why on the mode line; the next key, whatever it
// is, gives the mode line back whole.
TEST_F(Notices, RefusedCommandsSayWhyUntilTheNextKey) {
    const std::string no_block = " No block marked. ";
    const std::string into_itself = " Cannot move a block into itself. ";
    const std::string split = " Lines cannot be split while COM or MAT hides lines. ";
    const std::string deleted = " Lines cannot be deleted while COM or MAT hides lines. ";
    const struct {
        const char* what;
        bool block, filter;
        std::vector<int> keys;
        std::string said;
    } cases[] = {
        {"copy, no block", false, false, {ctrl('K'), 'c'}, no_block},
        {"move, no block", false, false, {ctrl('K'), 'v'}, no_block},
        {"delete, no block", false, false, {ctrl('K'), ctrl('Y')}, no_block},
        {"write, no block", false, false, {ctrl('K'), 'W'}, no_block},
        {"move into itself", true, false, {ctrl('K'), 'v'}, into_itself},
        {"move to its own end", true, false, {0, END, ctrl('K'), 'v'}, into_itself},
        {"Enter under a filter", false, true, {ENTER}, split},
        {"Ctrl-N under a filter", false, true, {ctrl('N')}, split},
        {"Ctrl-Y under a filter", false, true, {ctrl('Y')}, deleted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        open_text("(first line\n(second))\n");
        if (c.block) {
            block_set_start(1, 0);
            block_set_end(1, 11);
        }
        if (c.filter) run_keys({0, F8}); // both lines stay visible
        const std::string mode = plain_mode_line();
        for (int k : c.keys)
            console::push_keys({k});
        run_keys({});
        EXPECT_EQ(document_text(), "(first line\n(second))");
        EXPECT_EQ(row_span(25, 1, static_cast<int>(c.said.size()) + 1), c.said + " ");
        run_keys({0, RIGHT});
        EXPECT_EQ(plain_mode_line(), mode);
        EXPECT_EQ(row_span(25, 62, 3), c.filter ? "MAT" : "   ");
    }
    // What is allowed says nothing: Ctrl-Y on the last line, a block moved
    // out of itself, and a block across lines under a filter are as before.
    reset();
    open_text("(first line\n(second))\n");
    const std::string mode = row(25);
    run_keys({0, DOWN, ctrl('Y')});
    EXPECT_EQ(row(25), mode);
    block_set_start(1, 0);
    block_set_end(1, 1);
    run_keys({ctrl('K'), 'v'});
    EXPECT_EQ(document_text(), "first line\n((second))");
    EXPECT_EQ(row(25), mode);
}

} // namespace
