// The file commands with scripted answers: saving (F2), opening another
// file (F3) and leaving (Esc, Alt-X), each checked on disk.
#include "analysis/filters.h"
#include "screen/partner.h"
#include "screen/rows.h"
#include "screen/status.h"
#include "screen/view.h"
#include "shell/documents.h"
#include "shell/files.h"
#include "shell/loop.h"
#include "shell/message.h"
#include "store/alloc.h"
#include "store/file_stamp.h"
#include "store/lines.h"
#include "support/editor.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace testing_support;

namespace {

// Runs in the test's own directory, so names typed at prompts are short.
class Files : public ::testing::Test {
  protected:
    void SetUp() override {
        reset();
        console::con.bells_rung = 0;
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        home = buf;
        ASSERT_EQ(chdir(temp_path("").c_str()), 0);
    }
    void TearDown() override { EXPECT_EQ(chdir(home.c_str()), 0); }
    // Opens a document from a file holding content and marks it changed.
    std::string open_changed(const std::string& content, const std::string& leaf = "doc.lsp") {
        open_text(content, leaf);
        cur_store().file_name = leaf;
        mark_modified();
        console::con.bells_rung = 0;
        return leaf;
    }
    std::string home;
    static void answer(const std::string& text) {
        console::push_text(text);
        console::push_keys({ENTER});
    }
};

// Writes a file in the test's directory; returns its (relative) name.
std::string put(const std::string& leaf, const std::string& content) {
    write_temp(leaf, content);
    return leaf;
}

// The file under the document holds content, as though the document had
// been read from this version of it (so F2 writes over it without asking).
void as_read(const std::string& leaf, const std::string& content) {
    put(leaf, content);
    cur_store().disk.stamp = stamp_file(leaf);
}
// The document is named name, as though it had been read from it.
void read_from(const std::string& name) {
    cur_store().file_name = name;
    cur_store().disk.stamp = stamp_file(name);
}

bool exists(const std::string& p) {
    return access(p.c_str(), F_OK) == 0;
}

// The message line showed text from column 1.
void expect_shown(const Stopped& s, const std::string& text) {
    EXPECT_TRUE(s.ran_out);
    EXPECT_EQ(s.rows[24].substr(0, text.size()), text);
}

// ---- F2 ----

TEST_F(Files, NamedDocumentIsWrittenAtOnceOldVersionBecomingTheBackup) {
    std::string p = open_changed("(old)\n");
    as_read("doc.lsp", "(on disk)\n");
    save_file();
    EXPECT_EQ(console::keys_pending(), 0);
    EXPECT_EQ(console::con.bells_rung, 0);
    EXPECT_EQ(cur_store().saved, 1);
    EXPECT_EQ(read_file(p), "(old)\n");
    EXPECT_EQ(read_file("doc.bak"), "(on disk)\n");
    EXPECT_EQ(row_span(1, 43, 1), " "); // no modified mark

    // Without changes F2 still writes, and the backup follows.
    save_file();
    EXPECT_EQ(read_file("doc.bak"), "(old)\n");
}

TEST_F(Files, UnnamedDocumentAsksForANameEveryTime) {
    for (const char* name : {"noname.lsp", "NoName.LSP", ""}) {
        SCOPED_TRACE(std::string("name '") + name + "'");
        reset();
        open_changed("(x)\n");
        cur_store().file_name = name;
        std::string target = "given.lsp";
        ::unlink(target.c_str());
        Stopped s = stop_when_keys_run_out({}, [] { save_file(); });
        ASSERT_TRUE(s.ran_out);
        expect_shown(s, " Output file name? ");
        answer(target);
        save_file();
        EXPECT_EQ(cur_store().file_name, target);
        EXPECT_EQ(read_file(target), "(x)\n");
        EXPECT_EQ(cur_store().saved, 1);
        EXPECT_NE(row(1).find("given.lsp"), std::string::npos) << row(1);
    }
    // Saved under "noname.lsp" itself: F2 asks again all the same.
    reset();
    open_changed("(y)\n", "noname.lsp");
    answer("noname.lsp");
    console::push_keys({'o'}); // open_text made the file
    save_file();
    EXPECT_EQ(read_file("noname.lsp"), "(y)\n");
    Stopped s = stop_when_keys_run_out({}, [] { save_file(); });
    EXPECT_TRUE(s.ran_out);
}

TEST_F(Files, EmptyNameOrCancelGivesTheSaveUp) {
    open_changed("(x)\n");
    cur_store().file_name = "noname.lsp";
    for (int key : {int{ENTER}, int{ESC}, ctrl('G')}) {
        SCOPED_TRACE(key);
        run_keys({0, F2, key});
        EXPECT_EQ(console::keys_pending(), 0);
        EXPECT_EQ(cur_store().saved, 0);
        EXPECT_EQ(cur_store().file_name, "noname.lsp");
        EXPECT_EQ(row(25).find("Saved"), std::string::npos) << "F2 said it saved";
    }
    EXPECT_EQ(console::con.bells_rung, 0);
    // After a failed write the name prompt can be left the same way.
    cur_store().file_name = "no/such/dir.lsp";
    console::push_keys({' ', ESC});
    save_file();
    EXPECT_EQ(console::keys_pending(), 0);
    EXPECT_EQ(cur_store().saved, 0);
    // Esc at the overwrite question gives it up too, the file untouched.
    const std::string there = put("there.lsp", "(old)\n");
    cur_store().file_name = "noname.lsp";
    answer(there);
    console::push_keys({ESC});
    save_file();
    EXPECT_EQ(console::keys_pending(), 0);
    EXPECT_EQ(read_file(there), "(old)\n");
    EXPECT_EQ(cur_store().saved, 0);
}

TEST_F(Files, ExistingFileIsOverwrittenOnlyAfterO) {
    open_changed("(mine)\n");
    cur_store().file_name = "noname.lsp";
    std::string other = put("other.lsp", "(theirs)\n");

    // The question, two bells per asking; a key it does not list asks again.
    answer(other);
    Stopped s = stop_when_keys_run_out({'x'}, [] { save_file(); });
    ASSERT_TRUE(s.ran_out);
    expect_shown(s, " File other.lsp already exists.  (O)verwrite or (R)ename ? ");
    EXPECT_EQ(console::con.bells_rung, 4);
    EXPECT_EQ(read_file(other), "(theirs)\n");
    EXPECT_EQ(cur_store().saved, 0);

    // R: the name prompt again; then O on the same name overwrites it.
    answer(other);
    console::push_keys({'r'});
    answer(other);
    console::push_keys({'o'});
    save_file();
    EXPECT_EQ(console::keys_pending(), 0);
    EXPECT_EQ(cur_store().file_name, other);
    EXPECT_EQ(read_file(other), "(mine)\n");
    EXPECT_EQ(read_file("other.bak"), "(theirs)\n");
    EXPECT_EQ(cur_store().saved, 1);
}

TEST_F(Files, ASaveThatCannotMakeItsBackupAsks) {
    // The dialects' backup is NAME~; here a directory is in its way. Keys
    // other than Y and N ask again, N goes to the name prompt, Esc gives
    // up, Y saves without a backup.
    ASSERT_EQ(mkdir("lib.el~", 0700), 0);
    const std::string question = " No backup possible (Is a directory). Save anyway (Y/N)? ";
    std::string p = open_changed("(new)\n", "lib.el");
    as_read(p, "(old)\n");
    expect_shown(stop_when_keys_run_out({'x'}, [] { save_file(); }), question);
    expect_shown(stop_when_keys_run_out({'n'}, [] { save_file(); }), " Output file name? ");
    EXPECT_EQ(read_file(p), "(old)\n");
    EXPECT_EQ(cur_store().saved, 0);
    // Esc or Ctrl-G gives the save up, with no name prompt after it.
    for (int key : {int{ESC}, ctrl('G')}) {
        console::push_keys({key});
        EXPECT_FALSE(save_file());
        EXPECT_EQ(console::keys_pending(), 0);
        EXPECT_EQ(read_file(p), "(old)\n");
        EXPECT_EQ(cur_store().saved, 0);
    }
    console::push_keys({'y'});
    save_file();
    EXPECT_EQ(console::keys_pending(), 0);
    EXPECT_EQ(cur_store().saved, 1);
    EXPECT_EQ(read_file(p), "(new)\n");

    // A backup that can be made is made without a question: NAME~ in the
    // dialects, so two files of one stem keep a backup each.
    for (const char* leaf : {"mylib.lisp", "mylib.asd"}) {
        reset();
        p = open_changed("(new)\n", leaf);
        as_read(p, std::string("(disk ") + leaf + ")\n");
        save_file();
    }
    EXPECT_EQ(read_file("mylib.lisp~"), "(disk mylib.lisp)\n");
    EXPECT_EQ(read_file("mylib.asd~"), "(disk mylib.asd)\n");
    EXPECT_FALSE(exists("mylib.bak"));
}

TEST_F(Files, FailedWriteShowsTheNoticeThenTheNamePrompt) {
    struct Case {
        const char* what;
        std::string name;
        bool exists; // the typed name then gets the overwrite question
        const char* why;
    };
    std::string ro = put("ro.lsp", "(read only)\n");
    ASSERT_EQ(chmod(ro.c_str(), 0444), 0);
    ASSERT_EQ(mkdir("a-dir.lsp", 0700), 0);
    const Case cases[] = {
        {"missing directory", "nowhere/x.lsp", false, "No such file or directory"},
        {"read-only file", ro, true, "Permission denied"},
        {"directory", "a-dir.lsp", true, "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        ::unlink("good.lsp");
        open_changed("(text)\n");
        read_from(c.name);
        expect_shown(stop_when_keys_run_out({}, [] { save_file(); }),
                     " Unable to write " + c.name + " (" + c.why + ").  Press any key...");
        reset();
        open_changed("(text)\n");
        read_from(c.name);
        expect_shown(stop_when_keys_run_out({'k'}, [] { save_file(); }), " Output file name? ");
        EXPECT_EQ(cur_store().saved, 0);

        // The same name may be given again (and fails again), then a good one.
        reset();
        open_changed("(text)\n");
        read_from(c.name);
        console::push_keys({'k'});
        answer(c.name);
        if (c.exists) console::push_keys({'o'});
        console::push_keys({'k'});
        answer("good.lsp");
        save_file();
        EXPECT_EQ(console::keys_pending(), 0);
        EXPECT_EQ(cur_store().saved, 1);
        EXPECT_EQ(read_file("good.lsp"), "(text)\n");
    }
    EXPECT_EQ(read_file(ro), "(read only)\n");
    EXPECT_FALSE(exists("ro.bak"));
    struct stat st;
    EXPECT_EQ(stat("a-dir.lsp", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// A name given to the prompt becomes the document's only when the write
// under it succeeds: after a failure the status line keeps the old name.
TEST_F(Files, AFailedSaveUnderANewNameKeepsTheOldName) {
    open_changed("(text)\n");
    cur_store().file_name = "noname.lsp";
    cur_view().dirty_name = 1;
    update_status();
    answer("nowhere/x.lsp");
    Stopped s = stop_when_keys_run_out({}, [] { save_file(); });
    EXPECT_EQ(s.rows[24].substr(0, 17), " Unable to write ");
    EXPECT_EQ(cur_store().file_name, "noname.lsp");
    EXPECT_EQ(s.rows[0].substr(44, 12), "noname.lsp  ");
    EXPECT_EQ(cur_store().saved, 0);
    // A name already the document's fails as before and is kept; a good one is taken.
    cur_store().file_name = "nowhere/x.lsp";
    console::push_keys({'k'});
    answer("nowhere/y.lsp");
    console::push_keys({'k'});
    answer("good.lsp");
    save_file();
    EXPECT_EQ(cur_store().file_name, "good.lsp");
    EXPECT_EQ(row_span(1, 45, 10), "good.lsp  ");
    EXPECT_EQ(read_file("good.lsp"), "(text)\n");
    EXPECT_EQ(cur_store().saved, 1);
}

TEST_F(Files, LongNamesAreShortenedKeepingTheAnswerKeys) {
    open_changed("(x)\n");
    // The longest name the name prompt takes: the question would need 110 columns.
    std::string existing = put(std::string(56, 'n') + ".lsp", "(was)\n");
    cur_store().file_name = "noname.lsp";
    answer(existing);
    Stopped s = stop_when_keys_run_out({}, [] { save_file(); });
    ASSERT_TRUE(s.ran_out);
    const std::string head = " File ...";
    const std::string tail = " already exists.  (O)verwrite or (R)ename ? ";
    const std::size_t kept = 79 - head.size() - tail.size();
    EXPECT_EQ(s.rows[24], head + existing.substr(existing.size() - kept) + tail + " ");
    EXPECT_EQ(s.cursor_x, 80);

    // The failure notice keeps its "Press any key...".
    reset();
    open_changed("(x)\n");
    cur_store().file_name = std::string(80, 'm') + "/x.lsp";
    s = stop_when_keys_run_out({}, [] { save_file(); });
    const std::string end = "/x.lsp (No such file or directory).  Press any key...";
    EXPECT_EQ(s.rows[24].substr(0, 20), " Unable to write ...") << s.rows[24];
    EXPECT_EQ(s.rows[24].substr(79 - end.size()), end + " ") << s.rows[24];
}

// ---- F3 ----

TEST_F(Files, OpenAnotherFileWhenSaved) {
    open_text("(first)\n");
    std::string next = put("next.lsp", "(a)\n(b)\n(c)\n");
    console::push_keys({0, F3});
    answer(next);
    run_keys({});
    EXPECT_EQ(console::con.bells_rung, 0);
    EXPECT_EQ(cur_store().file_name, next);
    EXPECT_EQ(cur_store().line_count, 3);
    EXPECT_EQ(cur_store().saved, 1);
    EXPECT_EQ(document_text(), "(a)\n(b)\n(c)");
    EXPECT_EQ(row_span(2, 1, 9), "   1: (a)");
    EXPECT_EQ(row_span(4, 1, 9), "   3: (c)");
    EXPECT_NE(row(1).find("next.lsp"), std::string::npos);
    check_list();
    // The new document counts as saved: leaving asks nothing.
    Ending e = run_to_exit({ESC});
    EXPECT_TRUE(e.ended);
    EXPECT_EQ(e.status, 0);
}

// The highlighted pair of the document left goes with it: no cell of the
// one opened shows it.
TEST_F(Files, ThePairHighlightStaysWithTheDocumentLeft) {
    open_text("(c)\n;\n", "m.el");
    ASSERT_EQ(attr_at(7, 2), colour_pair);
    std::string next = put("o.lsp", "abc\ndef\n");
    console::push_keys({0, F3});
    answer(next);
    run_keys({});
    ASSERT_EQ(cur_store().file_name, next);
    for (int y = 2; y <= 4; y++)
        for (int x = 1; x <= console::cols(); x++)
            EXPECT_NE(attr_at(x, y), colour_pair) << x << "," << y;
}

TEST_F(Files, OpenWithEmptyNameOrMissingFileOrNoMemory) {
    open_text("(first)\n");
    // An empty name, Esc or Ctrl-G leaves the document as it was.
    const std::string first = cur_store().file_name;
    for (int key : {int{ENTER}, int{ESC}, ctrl('G')}) {
        console::push_keys({key});
        EXPECT_FALSE(open_command());
        EXPECT_EQ(console::keys_pending(), 0);
        EXPECT_EQ(document_text(), "(first)");
        EXPECT_EQ(cur_store().file_name, first);
        check_list();
    }

    std::string missing = "new.lsp";
    answer(missing);
    ASSERT_TRUE(open_command());
    EXPECT_EQ(cur_store().file_name, missing);
    EXPECT_EQ(document_text(), "");
    // Saved at once under that name, without a question.
    mark_modified();
    save_file();
    EXPECT_EQ(read_file(missing), "\n");

    std::string big = put("big.lsp", "(a)\n(b)\n");
    answer(big);
    alloc_reset();
    alloc_seam.fail_at = 1;
    Stopped s = stop_when_keys_run_out({}, [] { open_command(); });
    ASSERT_TRUE(s.ran_out);
    expect_shown(s, " There is not enough free memory to load this file!  Press any key... ");
    // Again, with the notice answered.
    reset();
    open_text("(first)\n");
    answer(big);
    alloc_reset();
    alloc_seam.fail_at = 1;
    console::push_keys({'k'});
    ASSERT_TRUE(open_command());
    EXPECT_EQ(cur_store().file_name, "noname.lsp");
    EXPECT_EQ(document_text(), "");
    check_list();
}

TEST_F(Files, ReadErrorNoticeAfterOpening) {
    open_text("(first)\n");
    std::string dir = "adir";
    mkdir(dir.c_str(), 0700);
    answer(dir);
    Stopped s = stop_when_keys_run_out({}, [] { open_command(); });
    ASSERT_TRUE(s.ran_out);
    expect_shown(s, "Error reading input file (Is a directory)!  Press any key to continue...");
    reset();
    open_text("(first)\n");
    answer(dir);
    console::push_keys({'k'});
    ASSERT_TRUE(open_command());
    EXPECT_EQ(console::keys_pending(), 0);
    EXPECT_EQ(cur_store().line_count, 1);
}

TEST_F(Files, FiltersStayAndEditingFollowsThemAfterOpening) {
    open_text(";; c\n(a)\n");
    std::string next = put("next.lsp", ";; only a comment\n(b\n)\n");
    run_keys({0, F7});
    ASSERT_EQ(cur_filters().hide_comments, 1);
    console::push_keys({0, F3});
    answer(next);
    run_keys({});
    EXPECT_EQ(cur_filters().hide_comments, 1);
    EXPECT_EQ(cur_filters().full_edit(), 0);
    EXPECT_EQ(row_span(25, 30, 14), "Editing: Line ");
    EXPECT_EQ(row(2).substr(0, 6), "   1: ");
    EXPECT_EQ(row(2).find("only"), std::string::npos); // the comment line stays hidden
    run_keys({0, F7});
    console::push_keys({0, F3});
    answer(next);
    run_keys({});
    EXPECT_EQ(cur_filters().full_edit(), 1);
    EXPECT_EQ(row_span(25, 30, 14), "Editing: FULL ");
}

// ---- Esc, Alt-X ----

TEST_F(Files, LeavingWithoutChangesEndsAtOnce) {
    for (int scan : {0, int(ALT_X)}) {
        SCOPED_TRACE(scan);
        reset();
        open_text("(a)\n");
        Ending e = scan ? run_to_exit({0, scan}) : run_to_exit({ESC});
        ASSERT_TRUE(e.ended);
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(e.output, "Thank you for using Tessaly Ver. 1.0.\n");
        EXPECT_EQ(console::con.bells_rung, 0);
    }
}

TEST_F(Files, ExitQuestionAnswers) {
    // R, Esc and Ctrl-G return to editing; unlisted keys only ask again.
    std::string p = open_changed("(mine)\n");
    Ending e = run_to_exit({ESC, 'x', 0, UP, 'r', ESC, ESC, 0, ALT_X, ctrl('G')});
    EXPECT_FALSE(e.ended);
    EXPECT_EQ(console::con.bells_rung, 10);
    EXPECT_EQ(cur_store().saved, 0);
    EXPECT_EQ(document_text(), "(mine)");
    EXPECT_EQ(console::keys_pending(), 0);
    Stopped s = stop_when_keys_run_out({}, [] { exit_editor(); });
    expect_shown(s, " File not saved. (S)ave, (E)xit, or (R)eturn to editing? ");

    // E leaves without saving.
    line_text(line_at(1))[1] = 'M';
    e = run_to_exit({0, ALT_X, 'e'});
    ASSERT_TRUE(e.ended);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(read_file(p), "(mine)\n");
    EXPECT_FALSE(exists("doc.bak"));

    // S saves, then leaves.
    reset();
    p = open_changed("(mine)\n");
    line_text(line_at(1))[1] = 'M';
    e = run_to_exit({ESC, 's'});
    ASSERT_TRUE(e.ended);
    EXPECT_EQ(read_file(p), "(Mine)\n");
    EXPECT_EQ(read_file("doc.bak"), "(mine)\n");

    // S on an unnamed document runs the whole save, prompt included.
    reset();
    open_changed("(x)\n");
    cur_store().file_name = "noname.lsp";
    console::push_keys({ESC, 's'});
    answer("named.lsp");
    e = run_to_exit({});
    ASSERT_TRUE(e.ended);
    EXPECT_EQ(read_file("named.lsp"), "(x)\n");
}

} // namespace
