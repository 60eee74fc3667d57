// Undo (Ctrl-U) and redo (Ctrl-Q U) on the in-memory console: each command
// taken back and replayed, the grouping of typing, the saved state, the cut
// of redo, the history limit, the filters, and the allocation seam.
#include "screen/cursor.h"
#include "screen/rows.h"
#include "screen/view.h"
#include "shell/edit.h"
#include "shell/loop.h"
#include "store/alloc.h"
#include "store/document.h"
#include "store/history.h"
#include "store/lines.h"
#include "support/editor.h"

#include <vector>

using namespace testing_support;

namespace {

// SetUp runs once for each TEST_F, not for each case, so the tests that loop over cases call
// reset() again themselves before they open a text.
class Undo : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
};

// The undo goes through the command loop as a key would, so the cursor, the window and the mode
// line can be checked after it; history_undo() is called directly only where its result code is
// wanted.
void undo() {
    run_keys({ctrl('U')});
}
void redo() {
    run_keys({ctrl('Q'), 'u'});
}

// row counts window rows from 1, while index is a 0-based offset into the line that may lie past
// its end. after has no final line end, since document_text() gives none for a text such as
// "(ab)\n".
struct CommandCase {
    const char* name;
    const char* doc;
    int row;
    int32_t index;
    std::vector<int> keys; // the command, prompts answered
    const char* after;     // the text the command leaves
};

// The keys of each case must amount to exactly one undo step, because the test expects a single
// undo to give the old text back. In "typing beyond the end", x at index 4 of "ab" first fills
// indexes 2 and 3 with spaces, and that same undo has to take the spaces away too.
const std::vector<CommandCase> command_cases = {
    {"a typing run", "(ab)\n", 1, 2, {'x', 'y', 'z'}, "(axyzb)"},
    {"overwrite typing", "(abcd)\n", 1, 1, {ctrl('V'), 'x', 'y'}, "(xycd)"},
    {"typing beyond the end", "ab\n", 1, 4, {'x', 'y'}, "ab  xy"},
    {"typing on past the window's edge",
     "",
     1,
     72,
     {'x', 'y'},
     "                                                                        xy"},
    {"Del", "(ab)\n", 1, 1, {0, DEL}, "(b)"},
    {"Backspace", "(ab)\n", 1, 2, {BACKSPACE}, "(b)"},
    {"Backspace joins", "ab\ncd\n", 2, 0, {BACKSPACE}, "abcd"},
    {"Del joins beyond the end", "ab\ncd\n", 1, 5, {0, DEL}, "abcd"},
    {"Enter splits", "abcd\nz\n", 1, 2, {ENTER}, "ab\ncd\nz"},
    {"Enter at column 1", "abcd\n", 1, 0, {ENTER}, "\nabcd"},
    {"Ctrl-N", "abcd\n", 1, 1, {ctrl('N')}, "a\nbcd"},
    {"Ctrl-Y", "ab\ncd\nef\n", 1, 0, {ctrl('Y')}, "cd\nef"},
    {"Ctrl-Y on the line before the last", "ab\ncd\n", 1, 0, {ctrl('Y')}, "cd"},
    {"Ctrl-T", "(defun foo)\n", 1, 1, {ctrl('T')}, "(foo)"},
    {"Ctrl-Q Y", "(abcd)\n", 1, 2, {ctrl('Q'), 'y'}, "(a"},
    {"a replacement",
     "(setq x 1)\n",
     1,
     0,
     {ctrl('Q'), 'a', 'x', ENTER, 'y', 'z', ENTER, 'N', ENTER},
     "(setq yz 1)"},
};

TEST_F(Undo, EachCommandIsTakenBackAndReplayed) {
    for (const CommandCase& c : command_cases) {
        SCOPED_TRACE(c.name);
        reset();
        open_text(c.doc);
        const std::string before = document_text();
        cursor_at(c.row, c.index);
        console::push_keys({});
        // The keys sit in a vector, which cannot become a braced list, so they are queued one by
        // one; the run_keys({}) below then works through the queue.
        for (int k : c.keys)
            console::push_keys({k});
        run_keys({});
        ASSERT_EQ(document_text(), c.after);
        undo();
        EXPECT_EQ(document_text(), before);
        // The text as loaded counts as saved, so taking back the only change clears the modified
        // state without any write.
        EXPECT_EQ(cur_store().saved, 1);
        check_list();
        redo();
        EXPECT_EQ(document_text(), c.after);
        EXPECT_EQ(cur_store().saved, 0);
        check_list();
        undo();
        undo(); // nothing more to take back
        EXPECT_EQ(document_text(), before);
    }
}

TEST_F(Undo, TypingIsOneStepUntilAnotherCommand) {
    open_text("()\n");
    cursor_at(1, 1);
    run_text("ab");
    // Right and Left bring the cursor back to index 3, yet they end the typing run: "cd" goes in
    // right behind "ab" but becomes a step of its own.
    run_keys({0, RIGHT, 0, LEFT});
    run_text("cd");
    EXPECT_EQ(document_text(), "(abcd)");
    undo();
    EXPECT_EQ(document_text(), "(ab)");
    EXPECT_EQ(cur_view().cursor.index, 3);
    undo();
    EXPECT_EQ(document_text(), "()");
    EXPECT_EQ(cur_view().cursor.index, 1);
    redo();
    EXPECT_EQ(document_text(), "(ab)");
    EXPECT_EQ(cur_view().cursor.index, 3); // after what the step put in
}

TEST_F(Undo, TheModifiedMarkFollowsTheSavedState) {
    open_text("ab\n");
    run_text("x");
    EXPECT_EQ(row_span(1, 43, 1), "*");
    // Saving moves the saved state to "xab" and also ends the typing run, so the y that follows
    // can be undone without the x.
    run_keys({0, F2});
    EXPECT_EQ(cur_store().saved, 1);
    run_text("y");
    EXPECT_EQ(row_span(1, 43, 1), "*");
    undo();
    EXPECT_EQ(document_text(), "xab");
    EXPECT_EQ(row_span(1, 43, 1), " ");
    undo();
    EXPECT_EQ(document_text(), "ab");
    // "ab" is the text first loaded, but the file now holds "xab", so going back beyond the save
    // marks the text as modified again.
    EXPECT_EQ(row_span(1, 43, 1), "*");
    redo();
    EXPECT_EQ(row_span(1, 43, 1), " ");
    redo();
    EXPECT_EQ(row_span(1, 43, 1), "*");
}

TEST_F(Undo, ANewChangeCutsRedoOff) {
    open_text("ab\n");
    run_text("x");
    // Moving the cursor splits x and y into two steps, so the undo below takes back only the y.
    run_keys({0, RIGHT});
    run_text("y");
    undo();
    EXPECT_EQ(document_text(), "xab");
    run_keys({0, END});
    run_text("z");
    redo(); // nothing to replay
    EXPECT_EQ(document_text(), "xabz");
    undo();
    undo();
    EXPECT_EQ(document_text(), "ab");
    // The saved state lay in the part cut off: nothing reaches it any more.
    run_keys({0, F2});
    // The history is at its start here, so this undo does nothing. The q then replaces the steps
    // still ahead, and taking it back returns to the text F2 has just saved.
    undo();
    run_text("q");
    EXPECT_EQ(cur_store().saved, 0);
    undo();
    EXPECT_EQ(cur_store().saved, 1);
}

TEST_F(Undo, PastTheLimitTheOldestStepsGo) {
    open_text("\n");
    cur_store().history.limit = 2000;
    // Each round makes two steps, the typed letter and the Enter, so 200 in all; fewer than 200
    // undos below mean that old ones were dropped.
    for (int i = 0; i < 100; i++) {
        run_text("a");
        run_keys({ENTER});
    }
    EXPECT_LE(cur_store().history.bytes, cur_store().history.limit);
    int steps = 0;
    // Every round has to take a step back, or history_can_undo() stays true and the loop does not
    // end.
    while (history_can_undo()) {
        undo();
        steps++;
    }
    EXPECT_GT(steps, 2);
    EXPECT_LT(steps, 200);
    EXPECT_NE(document_text(), "");
    EXPECT_EQ(cur_store().saved, 0) << "the loaded text is out of reach";
    check_list();
}

// The ten newest steps stay whatever their size: a large step goes only
// once ten newer ones follow it, and the mode line says so the first time.
TEST_F(Undo, TheTenNewestStepsStayWhateverTheirSize) {
    open_text("\n");
    cur_store().history.limit = 2000;
    // With 3000 characters against a limit of 2000, this one typing step is over the limit by
    // itself.
    const std::string typed(3000, 'a');
    run_text(typed);
    // Nine Enters and the typing make exactly ten steps, so none may go although the total is over
    // the limit.
    for (int i = 0; i < 9; i++)
        run_keys({ENTER});
    EXPECT_GT(cur_store().history.bytes, cur_store().history.limit);
    for (int i = 0; i < 10; i++)
        undo();
    EXPECT_EQ(document_text(), "") << "a step of the ten newest went";
    for (int i = 0; i < 10; i++)
        redo();
    // Comparing inside EXPECT_TRUE keeps a failure from printing both long texts.
    EXPECT_TRUE(document_text() == typed + std::string(9, '\n'));
    EXPECT_NE(row_span(25, 2, 25), "Oldest undo steps dropped");

    run_keys({ENTER}); // the eleventh: the large step goes
    EXPECT_LE(cur_store().history.bytes, cur_store().history.limit);
    EXPECT_EQ(row_span(25, 2, 25), "Oldest undo steps dropped");
    run_keys({0, LEFT});
    EXPECT_EQ(row_span(25, 2, 15), "Syntax: Classic") << "the note stays past the next key";
    // No step fits into a limit of 1, so only the rule of the ten newest decides what stays.
    cur_store().history.limit = 1; // every new step drops the oldest now
    run_keys({ENTER, ENTER});
    EXPECT_EQ(row_span(25, 2, 15), "Syntax: Classic") << "said more than once";
    int steps = 0;
    while (history_can_undo()) {
        undo();
        steps++;
    }
    EXPECT_EQ(steps, 10);
    // Nine, one and two Enters make twelve; undoing the ten that were kept leaves the typed run
    // and two line ends.
    EXPECT_TRUE(document_text() == typed + "\n\n") << "twelve Enters, ten undone";
    check_list();
}

TEST_F(Undo, LineStructureStepsAreRefusedUnderTheFilters) {
    const int filters[] = {F7, F8};
    for (int filter : filters) {
        SCOPED_TRACE(filter == F7 ? "COM" : "MAT");
        reset();
        open_text("(a\nb)\n");
        cursor_at(1, 1);
        run_keys({ENTER});
        ASSERT_EQ(document_text(), "(\na\nb)");
        // The first press turns the filter on and the next one off. The Enter step changes the
        // number of lines, so its undo is refused here and goes through once the filter is off.
        run_keys({0, filter});
        undo();
        EXPECT_EQ(document_text(), "(\na\nb)");
        run_keys({0, filter});
        undo();
        EXPECT_EQ(document_text(), "(a\nb)");
        run_keys({0, filter});
        redo();
        EXPECT_EQ(document_text(), "(a\nb)");
        // Steps within a line are taken back and replayed.
        cursor_at(1, 1);
        // The filter is still on. The x takes the place of the refused Enter step, so the redo
        // below replays the x.
        run_text("x");
        undo();
        EXPECT_EQ(document_text(), "(a\nb)");
        redo();
        EXPECT_EQ(document_text(), "(xa\nb)");
        check_list();
    }
}

TEST_F(Undo, TheTextComesBackByteForByte) {
    // The length 7 is given because the literal holds a NUL, at which a plain conversion would
    // stop. The text also mixes CR LF, a bare line feed and a line holding a lone CR.
    const std::string doc = std::string("(a\0b)\r\n", 7) + std::string(5000, 'q') + "\n\r\r\n";
    open_text(doc);
    const std::string loaded = document_text();
    // This removes the line with the NUL, so its step must keep the bytes by length; the long line
    // of q is then the first.
    run_keys({ctrl('Y')});
    cursor_at(1, 4000);
    run_text("x");
    run_keys({ENTER, BACKSPACE, BACKSPACE, 0, DEL, ctrl('T'), ctrl('Q'), 'y'});
    cursor_at(1, 0);
    run_keys({ENTER, ENTER, ctrl('N')});
    while (history_can_undo())
        undo();
    EXPECT_TRUE(document_text() == loaded);
    EXPECT_EQ(cur_store().saved, 1);
    run_keys({0, F2});
    EXPECT_TRUE(read_file(cur_store().file_name) == doc);
}

// The window follows the change: an undo far above the window shows it.
TEST_F(Undo, TheWindowFollowsTheChange) {
    open_text(numbered(200));
    run_text("x");
    run_keys({0, CTRL_PGDN});
    ASSERT_GT(top_number(), 100);
    undo();
    EXPECT_EQ(cursor_number(), 1);
    EXPECT_EQ(cursor_line(), line_at(1));
    EXPECT_EQ(row_span(2, 1, 11), "   1: (l1) ");
    run_keys({0, CTRL_PGDN});
    cursor_at(1, 0);
    const int32_t deleted = cursor_number();
    run_keys({ctrl('Y')});
    run_keys({0, CTRL_PGUP});
    undo();
    EXPECT_EQ(cursor_number(), deleted);
    const std::string shown = "(l" + std::to_string(deleted) + ")";
    // The status line takes screen row 1, hence the + 1, and the line number with its colon takes
    // six columns, so the text starts in column 7.
    EXPECT_EQ(row_span(cur_view().cursor.row + 1, 7, static_cast<int>(shown.size())), shown);
    check_list();
}

// Each allocation of an undo and of a redo fails in turn: the notice shows,
// the text and the history are as they were, and the step goes through once
// memory is back.
// An insertion of megabytes is recorded without a copy of its bytes: the
// first undo reads them from the text, and fails without a change when it
// cannot have the room for them; redo puts them back byte for byte.
TEST_F(Undo, ALargeInsertionIsTakenBackAndReplayed) {
    std::string big;
    // 3u << 19 is 1,572,864 bytes. The "tail" added after the loop has no line end, so it joins
    // the "b" behind the insertion.
    while (big.size() < (3u << 19))
        big += "(setq x \"y\")\n";
    big += "tail";
    open_text("ab\ncd\n");
    const std::size_t history_before = cur_store().history.bytes;
    ASSERT_EQ(doc_insert(DocPos{1, 1}, big.data(), big.size()), DOC_DONE);
    // The insertion did not come from a key, so the test closes its step itself.
    history_close_step();
    // Growth of less than half the inserted size shows that the history holds no copy of the
    // bytes.
    EXPECT_LT(cur_store().history.bytes - history_before, big.size() / 2);
    const std::string after = "a" + big + "b\ncd";
    ASSERT_EQ(document_text(), after);
    alloc_reset();
    alloc_seam.fail_at = 1;
    DocPos where;
    EXPECT_EQ(history_undo(where), DOC_NO_MEMORY);
    alloc_reset();
    EXPECT_EQ(document_text(), after);
    undo();
    EXPECT_EQ(document_text(), "ab\ncd");
    check_list();
    redo();
    EXPECT_EQ(document_text(), after);
    check_list();
    undo();
    EXPECT_EQ(document_text(), "ab\ncd");
}

TEST_F(Undo, AFailedUndoOrRedoChangesNothing) {
    struct Script {
        const char* name;
        std::vector<int> keys;
    };
    const std::vector<Script> scripts = {
        {"typing", {'x', 'y'}},
        {"Enter", {ENTER}},
        {"Ctrl-Y", {ctrl('Y')}},
        {"a join", {0, END, 0, DEL}},
    };
    for (const Script& s : scripts) {
        SCOPED_TRACE(s.name);
        for (int redoing = 0; redoing < 2; redoing++) {
            for (long n = 1; n < 30; n++) {
                SCOPED_TRACE((redoing ? "redo, allocation " : "undo, allocation ") +
                             std::to_string(n));
                reset();
                open_text("ab\ncd\n");
                cursor_at(1, 1);
                console::push_keys({});
                for (int k : s.keys)
                    console::push_keys({k});
                run_keys({});
                const std::string after = document_text();
                // A redo needs a step ahead of it, so the command is undone first; before is then
                // the loaded text, while for an undo it is the text after the command.
                if (redoing) undo();
                const std::string before = document_text();
                // Resetting here makes the count start with the undo or redo itself, so n does not
                // count allocations of the setup.
                alloc_reset();
                alloc_seam.fail_at = n;
                console::push_keys({});
                // The extra key 2 answers the notice that a failed allocation brings up.
                if (redoing)
                    run_keys({ctrl('Q'), 'u', 2});
                else
                    run_keys({ctrl('U'), 2});
                // This must be read before alloc_reset() clears the count. Fewer than n calls mean
                // that nothing failed: the step went through, and a larger n would not be reached
                // either, so the loop ends.
                const bool reached = alloc_seam.calls >= n;
                alloc_reset();
                check_list();
                if (!reached) {
                    EXPECT_NE(document_text(), before);
                    break;
                }
                EXPECT_EQ(document_text(), before);
                // With memory back, the same step must still be there and go through, which shows
                // that the failure did not use it up.
                if (redoing)
                    redo();
                else
                    undo();
                EXPECT_EQ(document_text(), redoing ? after : "ab\ncd");
                check_list();
            }
        }
    }
}

} // namespace
