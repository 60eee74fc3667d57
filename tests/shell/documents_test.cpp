// Several documents: opening them from the command line and with F3,
// going from one to another and back to the same place, the one block
// copied and moved between two, closing one, leaving with several
// modified, and the emergency copy of each.
#include "analysis/syntax.h"
#include "screen/cursor.h"
#include "screen/rows.h"
#include "screen/view.h"
#include "shell/cmdline.h"
#include "shell/documents.h"
#include "shell/emergency.h"
#include "shell/files.h"
#include "shell/loop.h"
#include "shell/startup.h"
#include "store/block.h"
#include "store/lines.h"
#include "support/editor.h"

#include <filesystem>
#include <utility>
#include <vector>

using namespace testing_support;

namespace {

constexpr int ALT_N = 49, ALT_P = 25, ALT_L = 38;

// Runs in the test's own directory, so names typed at prompts are short.
class Documents : public ::testing::Test {
  protected:
    void SetUp() override {
        reset();
        home = std::filesystem::current_path();
        std::filesystem::current_path(temp_path(""));
    }
    void TearDown() override { std::filesystem::current_path(home); }

    // Opens the files as the command line does: the first shown, the others
    // loaded after it.
    static void open_all(const std::vector<std::pair<std::string, std::string>>& files) {
        write_temp(files[0].first, files[0].second);
        open_path(files[0].first.c_str());
        for (std::size_t i = 1; i < files.size(); i++) {
            write_temp(files[i].first, files[i].second);
            add_document(cur_editor(), files[i].first, cur_view().filters);
        }
    }
    static void answer(const std::string& text) {
        console::push_text(text);
        console::push_keys({ENTER});
    }
    static std::string shown_name() { return cur_store().file_name; }
    static std::string text_of(int i) {
        std::string text;
        Editor& ed = cur_editor();
        with_document(ed, *ed.docs[static_cast<std::size_t>(i)], [&] { text = document_text(); });
        return text;
    }
    std::filesystem::path home;
};

TEST_F(Documents, TheCommandLineOpensEveryFileTheFirstWithItsPlace) {
    write_temp("b.el", "(b)\n");
    const char* argv[] = {"tessaly", "+2", "a.el", "b.el:3:2", "c.lisp"};
    CommandLine cl = parse_command_line(5, argv);
    ASSERT_TRUE(cl.file);
    EXPECT_EQ(*cl.file, "a.el");
    EXPECT_EQ(cl.line, 2);
    ASSERT_EQ(cl.others.size(), 2u);
    EXPECT_EQ(cl.others[0].file, "b.el");
    EXPECT_EQ(cl.others[0].line, 3);
    EXPECT_EQ(cl.others[0].column, 2);
    EXPECT_EQ(cl.others[1].file, "c.lisp");
    EXPECT_EQ(cl.others[1].line, 0);

    // Each document has its own syntax, text and name; the further ones are
    // opened at their own place when first shown.
    open_all({{"a.el", "(a)\n"}, {"c.lisp", "(c)\n"}});
    add_document(cur_editor(), "b.el", cur_view().filters, 1, 3);
    Editor& ed = cur_editor();
    ASSERT_EQ(ed.docs.size(), 3u);
    EXPECT_EQ(ed.docs[0]->analysis.syntax, syntax_elisp);
    EXPECT_EQ(ed.docs[1]->analysis.syntax, syntax_cl);
    EXPECT_EQ(shown_name(), "a.el");
    EXPECT_NE(row(1).find("a.el"), std::string::npos);
    run_keys({0, ALT_P});
    EXPECT_EQ(shown_name(), "b.el");
    EXPECT_EQ(row_span(2, 7, 3), "(b)");
    EXPECT_EQ(cur_view().cursor.index, 2);
    EXPECT_EQ(cur_analysis().syntax, syntax_elisp);
    check_list();
}

TEST_F(Documents, EachDocumentComesBackWhereItWasLeft) {
    open_all({{"a.el", numbered(100)}, {"b.lisp", "(b1)\n(b2)\n"}, {"c.el", "(c)\n"}});
    // In a: the window at line 40, the cursor on line 42 at index 2, COM on.
    show_line_at_top(40);
    run_keys({0, DOWN, 0, DOWN, 0, RIGHT, 0, RIGHT});
    const int32_t top = top_number(), line = cursor_number();
    ASSERT_EQ(line, 42);
    run_keys({0, ALT_N});
    EXPECT_EQ(shown_name(), "b.lisp");
    EXPECT_EQ(top_number(), 1);
    EXPECT_EQ(row_span(2, 7, 4), "(b1)");
    run_keys({0, DOWN, 0, F7});
    EXPECT_EQ(cur_filters().hide_comments, 1);
    run_keys({0, ALT_N, 0, ALT_N}); // c, then round to a
    EXPECT_EQ(shown_name(), "a.el");
    EXPECT_EQ(top_number(), top);
    EXPECT_EQ(cursor_number(), line);
    EXPECT_EQ(cur_view().cursor.index, 2);
    EXPECT_EQ(cur_filters().hide_comments, 0);
    EXPECT_EQ(row_span(2, 1, 10), "  40: (l40");
    // Alt-L lists them, the modified one starred, and goes by number.
    run_text("x");
    Stopped s = stop_when_keys_run_out({}, [] { list_documents(); });
    EXPECT_EQ(s.rows[24].substr(0, 35), " 1 a.el*  2 b.lisp  3 c.el  Go to: ") << s.rows[24];
    run_keys({0, ALT_L, '2'});
    EXPECT_EQ(shown_name(), "b.lisp");
    EXPECT_EQ(cursor_number(), 2);
    EXPECT_EQ(cur_filters().hide_comments, 1);
    // Esc or a number of no document leaves the list as it was.
    run_keys({0, ALT_L, ESC, 0, ALT_L, '7'});
    EXPECT_EQ(shown_name(), "b.lisp");
    check_list();
}

TEST_F(Documents, F3OpensANewDocumentOrGoesToTheOneOfThatFile) {
    open_all({{"a.el", "(a)\n"}});
    write_temp("b.el", "(b)\n");
    run_text("x"); // a is modified: F3 asks nothing about it
    console::push_keys({0, F3});
    answer("b.el");
    run_keys({});
    EXPECT_EQ(console::con.bells_rung, 0);
    Editor& ed = cur_editor();
    ASSERT_EQ(ed.docs.size(), 2u);
    EXPECT_EQ(shown_name(), "b.el");
    EXPECT_EQ(ed.docs[0]->store.saved, 0);
    EXPECT_EQ(text_of(0), "x(a)");
    // The same file by another name, and a new file by its name again.
    std::filesystem::create_directory("sub");
    for (const char* name : {"./a.el", "sub/../a.el", "new.el", "./new.el"}) {
        SCOPED_TRACE(name);
        console::push_keys({0, F3});
        answer(name);
        run_keys({});
    }
    ASSERT_EQ(ed.docs.size(), 3u);
    EXPECT_EQ(shown_name(), "new.el");
    run_keys({0, ALT_N});
    EXPECT_EQ(shown_name(), "a.el");
    EXPECT_EQ(cur_view().cursor.index, 1);
    // Esc or Ctrl-G at the prompt opens nothing.
    run_keys({0, F3, ESC, 0, F3, ctrl('G')});
    EXPECT_EQ(ed.docs.size(), 3u);
    EXPECT_EQ(shown_name(), "a.el");
}

TEST_F(Documents, TheBlockIsCopiedAndMovedBetweenTwoEachOneUndoStep) {
    open_all({{"a.el", "(one)\n(two)\n"}, {"b.el", "(b)\n"}});
    Editor& ed = cur_editor();
    // The block is (one) in a.
    run_keys({ctrl('K'), 'b', 0, END, ctrl('K'), 'k'});
    ASSERT_TRUE(block_valid());
    run_keys({0, ALT_N});
    // Not here: Y and W are as with no block, H leaves it, and it is not drawn.
    EXPECT_FALSE(block_valid());
    run_keys({ctrl('K'), 'y', ctrl('K'), 'h'});
    EXPECT_EQ(text_of(0), "(one)\n(two)");
    EXPECT_EQ(ed.block.hidden, 0);
    // C copies it to the cursor here, where it is the block now.
    run_keys({ctrl('K'), 'c'});
    EXPECT_EQ(document_text(), "(one)(b)");
    EXPECT_TRUE(block_valid());
    EXPECT_EQ(ed.block.store, &ed.docs[1]->store);
    EXPECT_EQ(cur_store().saved, 0);
    EXPECT_EQ(ed.docs[0]->store.saved, 1);
    run_keys({ctrl('U')});
    EXPECT_EQ(document_text(), "(b)");
    // V moves the block (two) of a here: deleted there, each one step.
    run_keys({0, ALT_P, 0, DOWN, 0, HOME, ctrl('K'), 'b', 0, END, ctrl('K'), 'k', 0, ALT_P});
    run_keys({ctrl('K'), 'v'});
    EXPECT_EQ(document_text(), "(two)(b)");
    EXPECT_EQ(text_of(0), "(one)\n");
    EXPECT_EQ(ed.docs[0]->store.saved, 0);
    run_keys({ctrl('U')});
    EXPECT_EQ(document_text(), "(b)");
    EXPECT_EQ(text_of(0), "(one)\n");
    run_keys({0, ALT_N, ctrl('U')});
    EXPECT_EQ(document_text(), "(one)\n(two)");
    check_list();
    // Ctrl-Q B elsewhere goes to the block's document.
    run_keys({ctrl('K'), 'b', 0, ALT_N, ctrl('Q'), 'b'});
    EXPECT_EQ(shown_name(), "a.el");
    // A mark set in b ends the block in a.
    run_keys({0, ALT_N, 0, END, ctrl('K'), 'k'});
    EXPECT_EQ(ed.block.store, &ed.docs[1]->store);
    EXPECT_EQ(ed.block.start.number, 0);
    // An edit in a, and its undoing, leave the block's marks in b alone.
    run_keys({0, HOME, ctrl('K'), 'b', 0, ALT_N, ENTER, ENTER, ctrl('U'), ctrl('U')});
    EXPECT_EQ(ed.block.store, &ed.docs[1]->store);
    EXPECT_EQ(ed.block.start.number, 1);
    EXPECT_EQ(ed.block.end.number, 1);
    run_keys({0, ALT_N});
    EXPECT_TRUE(block_valid());
}

TEST_F(Documents, CtrlKQClosesAskingWhenModifiedAndTheLastLeaves) {
    open_all({{"a.el", "(a)\n"}, {"b.el", "(b)\n"}, {"c.el", "(c)\n"}});
    Editor& ed = cur_editor();
    // b with the block: closing it ends the block.
    run_keys({0, ALT_N, ctrl('K'), 'b', 0, END, ctrl('K'), 'k', ctrl('K'), 'q'});
    EXPECT_EQ(ed.docs.size(), 2u);
    EXPECT_EQ(shown_name(), "c.el");
    EXPECT_EQ(ed.block.store, nullptr);
    // Modified: R keeps it, E closes it unsaved.
    run_text("x");
    Stopped s = stop_when_keys_run_out({ctrl('K'), 'q'}, [] { run_keys({}); });
    EXPECT_EQ(s.rows[24].substr(0, 61),
              " File c.el not saved. (S)ave, (E)xit, or (R)eturn to editing?");
    run_keys({ctrl('K'), 'q', 'r'});
    EXPECT_EQ(ed.docs.size(), 2u);
    run_keys({ctrl('K'), 'q', 'e'});
    EXPECT_EQ(ed.docs.size(), 1u);
    EXPECT_EQ(shown_name(), "a.el");
    EXPECT_EQ(read_file("c.el"), "(c)\n");
    Ending e = run_to_exit({ctrl('K'), 'q'});
    EXPECT_TRUE(e.ended);
    EXPECT_EQ(e.status, 0);
}

TEST_F(Documents, LeavingAsksForEachModifiedDocumentShowingIt) {
    open_all({{"a.el", "(a)\n"}, {"b.el", "(b)\n"}, {"c.el", "(c)\n"}});
    run_keys({0, ALT_N, 0, ALT_N});
    run_text("c");
    run_keys({0, ALT_P, 0, ALT_P});
    run_text("a");
    run_keys({0, ALT_N}); // b, unmodified, is shown: asked about last of none
    Stopped s = stop_when_keys_run_out({ESC}, [] { run_keys({}); });
    EXPECT_EQ(s.rows[24].substr(0, 21), " File a.el not saved.");
    s = stop_when_keys_run_out({ESC, 'e'}, [] { run_keys({}); });
    EXPECT_EQ(s.rows[24].substr(0, 21), " File c.el not saved.");
    EXPECT_NE(s.rows[0].find("c.el"), std::string::npos);
    // R returns to editing the document asked about (c, shown now, is
    // asked about first).
    run_keys({ESC, 'r'});
    EXPECT_EQ(shown_name(), "c.el");
    Ending e = run_to_exit({ESC, 's', 'e'});
    EXPECT_TRUE(e.ended);
    EXPECT_EQ(read_file("c.el"), "c(c)\n");
    EXPECT_EQ(read_file("a.el"), "(a)\n");
}

TEST_F(Documents, TheEmergencyCopyCoversEveryModifiedDocument) {
    open_all({{"a.el", "(a)\n"}, {"b.el", "(b)\n"}, {"c.el", "(c)\n"}});
    run_text("a");
    run_keys({0, ALT_P});
    run_text("c");
    run_keys({0, ALT_P});
    const std::string said = emergency_notice();
    EXPECT_EQ(said, "tessaly: unsaved changes saved to a.el.save\n"
                    "tessaly: unsaved changes saved to c.el.save\n");
    EXPECT_EQ(read_file("a.el.save"), "a(a)\n");
    EXPECT_EQ(read_file("c.el.save"), "c(c)\n");
    EXPECT_FALSE(std::filesystem::exists("b.el.save"));
    EXPECT_EQ(shown_name(), "b.el");
}

} // namespace
