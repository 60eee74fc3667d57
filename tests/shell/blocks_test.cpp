// Blocks on the in-memory console: marking, copying, moving and deleting
// across lines and at the document's ends, each one undo step; Ctrl-K T on
// nested forms; the block colour; writing and reading files through the
// safe save and load paths; refusals under the filters; the allocation seam.
#include "screen/colours.h"
#include "screen/cursor.h"
#include "screen/rows.h"
#include "screen/view.h"
#include "shell/loop.h"
#include "store/alloc.h"
#include "store/block.h"
#include "store/history.h"
#include "store/lines.h"
#include "support/editor.h"
#include "support/store_fixture.h"

#include <filesystem>
#include <sys/stat.h>
#include <vector>

using namespace testing_support;

namespace {

class Blocks : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
};

// Works in the test's temporary directory, so the names typed at the
// prompts (63 characters at most) stay short.
class BlockFiles : public Blocks {
  protected:
    void SetUp() override {
        Blocks::SetUp();
        home = std::filesystem::current_path();
        std::filesystem::current_path(temp_path(""));
    }
    void TearDown() override { std::filesystem::current_path(home); }
    std::filesystem::path home;
};

// Marks the block from (row, index) to (row2, index2).
void mark(int row, int32_t index, int row2, int32_t index2) {
    cursor_at(row, index);
    run_keys({ctrl('K'), 'b'});
    cursor_at(row2, index2);
    run_keys({ctrl('K'), 'k'});
}

struct BlockCase {
    const char* name;
    const char* doc;
    int from_row;
    int32_t from;
    int to_row;
    int32_t to;
    int cursor_row;
    int32_t cursor;
    int key; // after Ctrl-K
    const char* after;
    const char* block_after; // the block's text afterwards ("" when gone)
};

const std::vector<BlockCase> block_cases = {
    {"copy within a line", "(a b)\n", 1, 1, 1, 2, 1, 4, 'c', "(a ba)", "a"},
    {"copy across lines to the start", "ab\ncd\nef\n", 2, 1, 3, 1, 1, 0, 'c', "d\neab\ncd\nef",
     "d\ne"},
    {"copy to the end of the document", "ab\ncd\n", 1, 0, 2, 1, 2, 2, 'c', "ab\ncdab\nc", "ab\nc"},
    {"copy the whole document", "ab\ncd\n", 1, 0, 2, 2, 1, 0, 'c', "ab\ncdab\ncd", "ab\ncd"},
    {"move forward across lines", "ab\ncd\nef\n", 1, 1, 2, 1, 3, 2, 'v', "ad\nefb\nc", "b\nc"},
    {"move back to the start", "ab\ncd\nef\n", 3, 0, 3, 2, 1, 0, 'v', "efab\ncd\n", "ef"},
    {"move into its own middle does nothing", "abcd\n", 1, 1, 1, 3, 1, 2, 'v', "abcd", "bc"},
    {"delete across lines", "ab\ncd\nef\n", 1, 1, 3, 1, 1, 0, 'y', "af", ""},
    {"delete the whole document", "ab\ncd\n", 1, 0, 2, 2, 1, 0, 'y', "", ""},
    {"delete at the end of the document", "ab\ncd\n", 2, 1, 2, 2, 1, 0, 'y', "ab\nc", ""},
};

std::string block_text() {
    if (!block_valid()) return "";
    DocPos s = block_pos(cur_block().start);
    DocPos e = block_pos(cur_block().end);
    std::string out(doc_distance(s, e), '\0');
    doc_read(s, out.size(), out.data());
    return out;
}

TEST_F(Blocks, CopyMoveAndDeleteAreEachOneStep) {
    for (const BlockCase& c : block_cases) {
        SCOPED_TRACE(c.name);
        reset();
        open_text(c.doc);
        const std::string before = document_text();
        mark(c.from_row, c.from, c.to_row, c.to);
        const std::string marked = block_text();
        cursor_at(c.cursor_row, c.cursor);
        run_keys({ctrl('K'), c.key});
        EXPECT_EQ(document_text(), c.after);
        EXPECT_EQ(block_text(), c.block_after);
        EXPECT_EQ(cur_store().saved, document_text() == before ? 1 : 0);
        check_list();
        run_keys({ctrl('U')});
        EXPECT_EQ(document_text(), before);
        EXPECT_EQ(block_text(), marked) << "undo brings the block back";
        run_keys({ctrl('Q'), 'u'});
        EXPECT_EQ(document_text(), c.after);
        EXPECT_EQ(block_text(), c.block_after) << "redo brings the block the command left";
        check_list();
    }
}

TEST_F(Blocks, UndoAndRedoOfAMoveKeepTheBlockOnTheMovedLines) {
    open_text("(a1)\n(a2)\n(a3)\n(a4)\n(a5)\n(a6)\n(a7)\n");
    run_keys({0, DOWN, ctrl('K'), 'b', 0, DOWN, 0, DOWN, ctrl('K'), 'k'});
    run_keys({0, DOWN, 0, DOWN, 0, DOWN, ctrl('K'), 'v'});
    EXPECT_EQ(block_text(), "(a2)\n(a3)\n");
    run_keys({ctrl('U')});
    EXPECT_EQ(cur_block().start.number, 2);
    EXPECT_EQ(cur_block().end.number, 4);
    run_keys({ctrl('Q'), 'u'});
    EXPECT_EQ(document_text(), "(a1)\n(a4)\n(a5)\n(a6)\n(a2)\n(a3)\n(a7)");
    EXPECT_EQ(cur_block().start.number, 5);
    EXPECT_EQ(cur_block().end.number, 7);
    run_keys({ctrl('U'), ctrl('K'), 'y'});
    EXPECT_EQ(document_text(), "(a1)\n(a4)\n(a5)\n(a6)\n(a7)");
}

TEST_F(Blocks, MarksSetAfterAStepFollowItsUndo) {
    open_text("ab\ncd\nef\n");
    mark(1, 0, 1, 1);
    cursor_at(3, 0);
    run_keys({ctrl('K'), 'c'});
    mark(2, 0, 2, 2);
    run_keys({ctrl('U')});
    EXPECT_EQ(document_text(), "ab\ncd\nef");
    EXPECT_EQ(block_text(), "cd");
}

TEST_F(Blocks, MarksFollowEditsBeforeThem) {
    open_text("ab\ncd\nef\n");
    mark(2, 0, 2, 2);
    cursor_at(1, 0);
    run_text("xy");
    run_keys({ENTER});
    EXPECT_EQ(block_text(), "cd");
    cursor_at(3, 0);
    run_text("q");
    EXPECT_EQ(block_text(), "cd") << "typing at the block's start goes before it";
    run_keys({ctrl('U'), ctrl('U'), ctrl('U')});
    EXPECT_EQ(block_text(), "cd");
    EXPECT_EQ(cur_block().start.number, 2);
}

TEST_F(Blocks, FormsGrowOutwardWithEachCtrlKT) {
    open_text("(defun f (x)\n  (list (car x) \"(\" ; )\n   y))\n");
    cursor_at(2, 13); // the x of (car x)
    const std::vector<std::string> forms = {"(car x)", "(list (car x) \"(\" ; )\n   y)",
                                            "(defun f (x)\n  (list (car x) \"(\" ; )\n   y))"};
    for (const std::string& form : forms) {
        run_keys({ctrl('K'), 't'});
        EXPECT_EQ(block_text(), form);
    }
    run_keys({ctrl('K'), 't'}); // no form encloses the outermost
    EXPECT_EQ(block_text(), forms.back());
    cursor_at(1, 9); // on the ( of (x): its own form
    run_keys({ctrl('K'), 't'});
    EXPECT_EQ(block_text(), "(x)");
    EXPECT_EQ(cur_store().saved, 1);
}

TEST_F(Blocks, CtrlKTPassesOverCharacterLiteralsAndTakesBrackets) {
    open_text("(let ((c ?\\())\n  [1 (2) 3])\n", "doc.el");
    cursor_at(1, 3); // the e of let
    run_keys({ctrl('K'), 't'});
    EXPECT_EQ(block_text(), "(let ((c ?\\())\n  [1 (2) 3])");
    cursor_at(2, 4); // the 1 inside the vector
    run_keys({ctrl('K'), 't'});
    EXPECT_EQ(block_text(), "[1 (2) 3]");
}

TEST_F(Blocks, CtrlKTSeesFormsTypedSinceTheLastAnalysis) {
    // The classic syntax keeps its colours until F5, but the form is the
    // text's as it stands.
    open_text("(a b)\n");
    cursor_at(1, 3);
    run_text("(c)");
    cursor_at(1, 4); // the c
    run_keys({ctrl('K'), 't'});
    EXPECT_EQ(block_text(), "(c)");
}

TEST_F(Blocks, TheBlockShowsInItsColourUntilHidden) {
    open_text("(a b c)\n");
    mark(1, 1, 1, 4);
    for (int x = 7; x <= 13; x++)
        EXPECT_EQ(attr_at(x, 2) == colour_block, x >= 8 && x <= 10) << "column " << x;
    run_keys({ctrl('K'), 'h'});
    EXPECT_NE(attr_at(8, 2), colour_block);
    run_keys({ctrl('K'), ctrl('H')});
    EXPECT_EQ(attr_at(8, 2), colour_block);
}

TEST_F(Blocks, CtrlQBAndKGoToTheBlocksEnds) {
    open_text(numbered(100));
    mark(2, 1, 3, 2);
    run_keys({0, CTRL_PGDN, ctrl('Q'), 'b'});
    EXPECT_EQ(cursor_number(), 2);
    EXPECT_EQ(cur_view().cursor.index, 1);
    run_keys({0, CTRL_PGDN, ctrl('Q'), ctrl('K')});
    EXPECT_EQ(cursor_number(), 3);
    EXPECT_EQ(cur_view().cursor.index, 2);
}

TEST_F(Blocks, OtherKeysAfterCtrlKDoNothing) {
    open_text("(a)\n(b)\n");
    mark(1, 0, 2, 1);
    run_keys({ctrl('K'), 'x', ctrl('K'), 0, F5, ctrl('K'), ctrl('E')});
    EXPECT_EQ(document_text(), "(a)\n(b)");
    EXPECT_EQ(cursor_number(), 2);
    EXPECT_EQ(cur_store().saved, 1);
}

TEST_F(Blocks, BlocksAcrossLinesAreRefusedUnderTheFilters) {
    const int filters[] = {F7, F8};
    for (int filter : filters) {
        SCOPED_TRACE(filter == F7 ? "COM" : "MAT");
        reset();
        open_text("(a\nb)\n");
        mark(1, 1, 2, 1);
        run_keys({0, filter});
        cursor_at(1, 0);
        run_keys({ctrl('K'), 'c', ctrl('K'), 'v', ctrl('K'), 'y'});
        EXPECT_EQ(document_text(), "(a\nb)");
        // A block within a line is copied, also to another line.
        mark(2, 0, 2, 1);
        cursor_at(1, 0);
        run_keys({ctrl('K'), 'c'});
        EXPECT_EQ(document_text(), "b(a\nb)");
        run_keys({ctrl('K'), 'v'});
        EXPECT_EQ(document_text(), "b(a\nb)") << "moving to its own start";
        cursor_at(2, 2);
        run_keys({ctrl('K'), 'v'});
        EXPECT_EQ(document_text(), "(a\nb)b");
        EXPECT_EQ(cur_store().line_count, 2);
        check_list();
    }
}

// Ctrl-K W takes the name, asks before it overwrites, and saves as F2 does:
// a read-only file, a directory that is missing and a full disk each leave
// the disk as it was and show the notice.
TEST_F(BlockFiles, WritingTheBlockGoesThroughTheSafeSave) {
    open_text("(a\nb)\n");
    mark(1, 1, 2, 1);
    const std::string out = "out.lsp";
    console::push_keys({ctrl('K'), 'w'});
    console::push_text(out);
    run_keys({ENTER});
    EXPECT_EQ(read_file(out), "a\nb");
    // An existing file: R keeps it and asks for another name, O overwrites
    // it (its old text the backup).
    write_temp("out.lsp", "(old)\n");
    console::push_keys({ctrl('K'), 'w'});
    console::push_text(out);
    console::push_keys({ENTER, 'R'});
    console::push_text("other.lsp");
    run_keys({ENTER});
    EXPECT_EQ(read_file(out), "(old)\n");
    EXPECT_EQ(read_file("other.lsp"), "a\nb");
    console::push_keys({ctrl('K'), 'w'});
    console::push_text(out);
    run_keys({ENTER, 'O'});
    EXPECT_EQ(read_file(out), "a\nb");
    EXPECT_EQ(read_file("out.bak"), "(old)\n");

    write_temp("ro.lsp", "(ro)\n");
    const std::string ro = "ro.lsp";
    ASSERT_EQ(chmod(ro.c_str(), 0444), 0);
    const std::string nowhere = "nowhere/x.lsp";
    for (const std::string& name : {ro, nowhere}) {
        SCOPED_TRACE(name);
        console::push_keys({ctrl('K'), 'w'});
        console::push_text(name);
        console::push_keys({ENTER});
        if (name == ro) console::push_keys({'O'});
        Stopped s = stop_when_keys_run_out({}, [] { command_loop(); });
        EXPECT_NE(s.rows[24].find(" Unable to write "), std::string::npos) << s.rows[24];
    }
    EXPECT_EQ(read_file(ro), "(ro)\n");
    const std::string full = "full.lsp";
    with_file_size_limit(1, [&] {
        console::push_keys({ctrl('K'), 'w'});
        console::push_text(full);
        run_keys({ENTER, 'Q'});
    });
    EXPECT_NE(read_file(full), "a\nb");
    EXPECT_EQ(document_text(), "(a\nb)");
    EXPECT_EQ(cur_store().saved, 1);
}

TEST_F(BlockFiles, ReadingAFileInGoesThroughTheLoadPath) {
    open_text("()\n");
    write_temp("in.lsp", "(x)\r\n(y)\r\n");
    const std::string in = "in.lsp";
    cursor_at(1, 1);
    console::push_keys({ctrl('K'), 'r'});
    console::push_text(in);
    run_keys({ENTER});
    EXPECT_EQ(document_text(), "((x)\n(y)\n)");
    EXPECT_EQ(block_text(), "(x)\n(y)\n");
    run_keys({ctrl('U')});
    EXPECT_EQ(document_text(), "()");
    EXPECT_EQ(cur_store().saved, 1);
    // A missing file and a directory: the notice, and nothing changes.
    for (const char* name : {"missing.lsp", "."}) {
        SCOPED_TRACE(name);
        console::push_keys({ctrl('K'), 'r'});
        console::push_text(name);
        run_keys({ENTER, 'Q'});
        EXPECT_EQ(document_text(), "()");
        EXPECT_EQ(console::keys_pending(), 0);
    }
    EXPECT_TRUE(history_can_redo()) << "the history is as it was";
    // A byte order mark belongs to its file: it is no text to put in.
    write_temp("bom.lsp", "\xEF\xBB\xBF(z)");
    cursor_at(1, 0);
    console::push_keys({ctrl('K'), 'r'});
    console::push_text("bom.lsp");
    run_keys({ENTER});
    EXPECT_EQ(document_text(), "(z)()");
}

// Each allocation of each block command fails in turn: the notice shows, and
// the text, the history and the block are as they were.
TEST_F(BlockFiles, EveryFailedAllocationChangesNothing) {
    write_temp("in.lsp", "(x)\n(y)\n");
    const std::string in = "in.lsp";
    struct Case {
        const char* name;
        std::vector<int> keys;
    };
    const std::vector<Case> cases = {
        {"copy", {ctrl('K'), 'c'}},
        {"move", {ctrl('K'), 'v'}},
        {"delete", {ctrl('K'), 'y'}},
        {"read", {ctrl('K'), 'r'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (long n = 1; n < 40; n++) {
            SCOPED_TRACE("allocation " + std::to_string(n));
            reset();
            open_text("ab\ncd\nef\n");
            cursor_at(1, 0);
            run_text("q");
            mark(1, 2, 2, 1);
            cursor_at(3, 1);
            const std::string before = document_text();
            alloc_reset();
            alloc_seam.fail_at = n;
            console::push_keys({});
            for (int k : c.keys)
                console::push_keys({k});
            if (c.keys[1] == 'r') console::push_text(in + "\r");
            console::push_keys({2});
            run_keys({});
            const bool reached = alloc_seam.calls >= n;
            alloc_reset();
            check_list();
            if (!reached) {
                EXPECT_NE(document_text(), before);
                break;
            }
            EXPECT_EQ(document_text(), before);
            EXPECT_EQ(block_text(), "b\nc");
            EXPECT_EQ(cur_store().saved, 0);
            run_keys({ctrl('U')});
            EXPECT_EQ(document_text(), "ab\ncd\nef") << "the history is as it was";
        }
    }
}

} // namespace
