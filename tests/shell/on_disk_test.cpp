// The recovery file and the file on disk while the editor runs: when the
// recovery file is written and when it goes, what opening a file that has
// one offers, and what F2 and the idle look tell of another program's writes.
// Time is the editor's frozen clock, moved by hand.
#include "shell/documents.h"
#include "shell/editor.h"
#include "shell/files.h"
#include "shell/on_disk.h"
#include "store/document.h"
#include "store/file_stamp.h"
#include "store/recovery.h"
#include "store/save.h"
#include "support/editor.h"

#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

class OnDisk : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }

    static void at(int64_t ms) { cur_editor().shell.frozen_ms = ms; }
    // The command loop while no key waits, at the clock's time.
    static void idle() { run_keys({}); }
    static RecoveryWriter& writer() { return cur_store().disk.writer; }
    // Waits for the write that runs and checks it ended whole.
    static void written() {
        ASSERT_GT(writer().child, 0) << "no recovery write runs";
        ASSERT_EQ(wait_recovery_write(writer()), RecoveryState::written) << writer().why;
    }
    // The text of the document's recovery file; "<none>" when it has none.
    static std::string recovered(const std::string& doc) {
        Recovered r;
        const std::string path = find_recovery(doc);
        if (path.empty()) return "<none>";
        EXPECT_EQ(read_recovery(path, r), RecoveryRead::ok) << path;
        return r.text;
    }
    // A recovery file for doc holding text, as an editor of that process id
    // and host would have left it.
    static void leave_recovery(const std::string& doc, const std::string& text, int64_t pid = 1,
                               const std::string& host = "elsewhere") {
        Recovered r;
        r.text = text;
        r.name = full_name(doc);
        r.host = host;
        r.pid = pid;
        r.written = 1700000000;
        std::ofstream(recovery_path(doc), std::ios::binary) << recovery_bytes(r);
    }
    // What a save of the document writes.
    static std::string saved_bytes() {
        std::string out;
        put_document_bytes(
            [](void* to, const char* s, std::size_t n) {
                static_cast<std::string*>(to)->append(s, n);
                return true;
            },
            &out);
        return out;
    }
};

TEST_F(OnDisk, TheRecoveryFileIsWrittenAfterAPauseOrEnoughKeys) {
    open_text("(a)\n");
    const std::string doc = cur_store().file_name;
    at(0);
    run_text("x");
    at(recovery_delay_ms - 1);
    idle();
    EXPECT_EQ(writer().child, -1) << "written before the pause was long enough";
    at(recovery_delay_ms);
    idle();
    written();
    EXPECT_EQ(recovered(doc), "x(a)\n");

    // Typing without a pause writes at the key that makes recovery_keys changes.
    const std::string typed(recovery_keys - 1, 'y');
    run_text(typed);
    EXPECT_EQ(writer().child, -1);
    run_text("z");
    written();
    EXPECT_EQ(recovered(doc), "x" + typed + "z(a)\n");

    // No write while the text is the saved one, however long the pause.
    run_keys({ctrl('U')});
    run_keys({ctrl('U')});
    ASSERT_EQ(cur_store().saved, 1);
    at(10 * recovery_delay_ms);
    idle();
    EXPECT_EQ(writer().child, -1);
}

TEST_F(OnDisk, AWriteDueWhileOneRunsFollowsItsEnd) {
    open_text("(a)\n");
    const std::string doc = cur_store().file_name;
    at(0);
    run_text(std::string(recovery_keys, 'y'));
    ASSERT_GT(writer().child, 0);
    ASSERT_EQ(kill(writer().child, SIGSTOP), 0); // a write that takes long
    run_text("x");
    at(recovery_delay_ms);
    // The editor waits for the running write to end, without spinning.
    EXPECT_EQ(disk_work(cur_editor(), recovery_delay_ms), writer_poll_ms);
    ASSERT_EQ(kill(writer().child, SIGCONT), 0);
    written();
    idle();
    written();
    EXPECT_EQ(recovered(doc), std::string(recovery_keys, 'y') + "x(a)\n");
}

TEST_F(OnDisk, EachOpenDocumentHasARecoveryFileOfItsOwn) {
    open_text("(a)\n");
    const std::string first = cur_store().file_name;
    // A second document, not shown, with a change of its own.
    Editor& ed = cur_editor();
    ed.docs.push_back(std::make_unique<Document>());
    DocStore& other = ed.docs.back()->store;
    const std::string second = write_temp("second.lsp", "(b)\n");
    DocStore* const shown = current_store;
    current_store = &other;
    ASSERT_GT(load_file(second), 0);
    other.file_name = second;
    ASSERT_EQ(doc_insert(DocPos{1, 0}, "z", 1), DOC_DONE);
    other.saved = 0;
    current_store = shown;
    at(0);
    run_text("x");
    at(recovery_delay_ms);
    idle();
    written();
    ASSERT_GT(other.disk.writer.child, 0);
    ASSERT_EQ(wait_recovery_write(other.disk.writer), RecoveryState::written);
    EXPECT_EQ(recovered(first), "x(a)\n");
    EXPECT_EQ(recovered(second), "z(b)\n");
    // Leaving deletes every one: it asks for each document in turn.
    run_to_exit({ESC, 'e', 'e'});
    EXPECT_EQ(recovered(first), "<none>");
    EXPECT_EQ(recovered(second), "<none>");
}

TEST_F(OnDisk, AFurtherFileIsOfferedItsRecoveryFileWhenFirstShownAndF3ReloadsTheShownOne) {
    const std::string second = write_temp("second.lsp", "(b)\n");
    leave_recovery(second, "(b2)\n");
    open_text("(a)\n");
    add_document(cur_editor(), second, cur_view().filters, 0, 0);
    EXPECT_EQ(document_text(), "(a)") << "asked before it was shown";
    // Alt-N shows it, and the question stands over it.
    run_keys({0, 49, 'y'});
    EXPECT_EQ(cur_store().file_name, second);
    EXPECT_EQ(document_text(), "(b2)");
    EXPECT_EQ(cur_store().saved, 0);

    // F3 on the name of the document shown goes to it, unless its file
    // changed on disk while it has no unsaved change: then it loads it again.
    run_keys({0, F2});
    EXPECT_EQ(read_file(second), "(b2)\n");
    write_temp("second.lsp", "(b3)\n");
    // (A short name: a reply holds at most prompt_max characters.)
    const fs::path home = fs::current_path();
    fs::current_path(temp_path(""));
    console::push_keys({0, F3});
    console::push_text("second.lsp\r");
    run_keys({});
    fs::current_path(home);
    EXPECT_EQ(cur_editor().docs.size(), 2u);
    EXPECT_EQ(document_text(), "(b3)");
}

TEST_F(OnDisk, SavingOrLeavingTheChangesDeletesTheRecoveryFile) {
    struct Case {
        const char* what;
        std::vector<int> keys;
        const char* disk; // the file afterwards
    };
    const Case cases[] = {
        {"F2", {0, F2}, "x(a)\n"},
        {"Esc, E", {ESC, 'e'}, "(a)\n"},
        {"Ctrl-K Q, E", {ctrl('k'), 'q', 'e'}, "(a)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        open_text("(a)\n");
        const std::string doc = cur_store().file_name;
        at(0);
        run_text("x");
        at(recovery_delay_ms);
        idle();
        written();
        ASSERT_EQ(recovered(doc), "x(a)\n");
        for (int k : c.keys)
            console::push_keys({k});
        run_to_exit({});
        EXPECT_EQ(recovered(doc), "<none>");
        EXPECT_EQ(read_file(doc), c.disk);
    }
}

TEST_F(OnDisk, OpeningAFileWithARecoveryFileAsksWhatToDo) {
    struct Case {
        int answer;
        const char* text;    // the document's text
        int saved;           // its saved flag
        const char* remains; // the recovery file afterwards
    };
    const Case cases[] = {
        {'y', "(new)\n(b)\n(c)\n(d)", 0, "(new)\n(b)\n(c)\n(d)\n"},
        {'n', "(a)\n(b)\n(c)", 1, "(new)\n(b)\n(c)\n(d)\n"},
        {ESC, "(a)\n(b)\n(c)", 1, "(new)\n(b)\n(c)\n(d)\n"},
        {'d', "(a)\n(b)\n(c)", 1, "<none>"},
    };
    const std::regex question(
        R"(^ Recover unsaved changes from \d{4}-\d\d-\d\d \d\d:\d\d \(Y/N/D=delete\)\? )");
    const std::string doc = temp_path("doc.lsp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        reset();
        write_temp("doc.lsp", "(a)\n(b)\n(c)\n");
        leave_recovery(doc, "(new)\n(b)\n(c)\n(d)\n");
        Stopped s = stop_when_keys_run_out({}, [&] { open_path(doc.c_str()); });
        ASSERT_TRUE(s.ran_out);
        EXPECT_TRUE(std::regex_search(s.rows[24], question)) << s.rows[24];
        reset();
        console::push_keys({c.answer});
        open_path(doc.c_str());
        EXPECT_EQ(console::keys_pending(), 0);
        EXPECT_EQ(document_text(), c.text);
        EXPECT_EQ(cur_store().saved, c.saved);
        EXPECT_EQ(recovered(doc), c.remains);
        EXPECT_EQ(row_span(1, 43, 1), c.saved ? " " : "*");
    }

    // After Y one undo step goes back to the file and redo to the recovered
    // text; saving that deletes the recovery file.
    reset();
    leave_recovery(doc, "(new)\n(b)\n(c)\n(d)\n");
    console::push_keys({'y'});
    open_path(doc.c_str());
    run_keys({ctrl('U')});
    EXPECT_EQ(document_text(), "(a)\n(b)\n(c)");
    EXPECT_EQ(cur_store().saved, 1);
    run_keys({ctrl('Q'), 'u'});
    EXPECT_EQ(document_text(), "(new)\n(b)\n(c)\n(d)");
    EXPECT_EQ(cur_store().saved, 0);
    run_keys({0, F2});
    EXPECT_EQ(read_file(doc), "(new)\n(b)\n(c)\n(d)\n");
    EXPECT_EQ(recovered(doc), "<none>");
}

TEST_F(OnDisk, TheRecoveredTextKeepsItsLineEndsAndNeedsNoFile) {
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        const char* what;
        std::string disk; // "" for no file
        std::string text; // the recovery file's
        const char* shown;
    };
    const Case cases[] = {
        {"CR LF and a byte order mark", bom + "a\r\nb\r\n", bom + "a\r\nX\r\nb\r\n", "a\nX\nb"},
        {"LF from CR LF", "a\r\nb\r\n", "a\nb\nc\n", "a\nb\nc"},
        {"a file that is gone", "", "(only here)\n\n", "(only here)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        const std::string doc = temp_path("doc.lsp");
        fs::remove(doc);
        if (!c.disk.empty()) write_temp("doc.lsp", c.disk);
        leave_recovery(doc, c.text);
        console::push_keys({'y'});
        open_path(doc.c_str());
        EXPECT_EQ(document_text(), c.shown);
        EXPECT_EQ(cur_store().saved, 0);
        EXPECT_EQ(saved_bytes(), c.text);
    }
}

TEST_F(OnDisk, ARecoveryFileOfAnEditorStillRunningIsWarnedOf) {
    const std::string doc = write_temp("doc.lsp", "(a)\n");
    char host[HOST_NAME_MAX + 1] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    leave_recovery(doc, "(b)\n", getpid(), host);
    Stopped s = stop_when_keys_run_out({}, [&] { open_path(doc.c_str()); });
    EXPECT_EQ(s.rows[24].substr(0, 9), " Warning:") << s.rows[24];
    reset();
    console::push_keys({' ', 'y'});
    open_path(doc.c_str());
    EXPECT_EQ(document_text(), "(b)");
}

TEST_F(OnDisk, F2AsksBeforeWritingOverAnotherProgramsVersion) {
    const std::string question = " File changed on disk since it was read. Overwrite (Y/N)? ";
    open_text("(a)\n");
    const std::string doc = cur_store().file_name;
    run_text("x");
    write_temp("doc.lsp", "(theirs)\n");
    Stopped s = stop_when_keys_run_out({}, [] { save_file(); });
    EXPECT_EQ(s.rows[24].substr(0, question.size()), question);
    run_keys({0, F2, 'n'});
    EXPECT_EQ(read_file(doc), "(theirs)\n");
    EXPECT_EQ(cur_store().saved, 0);
    run_keys({0, F2, 'y'});
    EXPECT_EQ(read_file(doc), "x(a)\n");
    EXPECT_EQ(read_file(temp_path("doc.bak")), "(theirs)\n");
    // What the editor wrote itself is no other writer's.
    run_text("y");
    run_keys({0, F2});
    EXPECT_EQ(read_file(doc), "xy(a)\n");
    EXPECT_EQ(console::keys_pending(), 0);
    // Nor is a file that is gone: there is nothing to lose.
    fs::remove(doc);
    run_text("z");
    run_keys({0, F2});
    EXPECT_EQ(read_file(doc), "xyz(a)\n");
}

TEST_F(OnDisk, TheIdleLookOffersToReloadAFileChangedOnDisk) {
    const std::string offer = " doc.lsp changed on disk.  F3, Enter reloads it. ";
    const auto offered = [&] { return row(25).substr(0, offer.size()) == offer; };
    const fs::path home = fs::current_path();
    fs::current_path(temp_path(""));
    write_temp("doc.lsp", "(a)\n");
    at(0);
    open_path("doc.lsp");
    idle();
    EXPECT_FALSE(offered()) << "offered with no change";
    write_temp("doc.lsp", "(b)\n");
    at(look_every_ms - 1);
    idle();
    EXPECT_FALSE(offered()) << "looked twice within a second";
    at(look_every_ms);
    idle();
    EXPECT_TRUE(offered()) << row(25);
    // Once for each change: the next key takes the notice away for good.
    run_keys({0, RIGHT});
    at(3 * look_every_ms);
    idle();
    EXPECT_FALSE(offered());
    // F3 offers the name, and loads what is on disk now.
    run_keys({0, F3, ENTER});
    EXPECT_EQ(document_text(), "(b)");

    // A document with unsaved changes is offered no reload: F2 asks instead.
    run_text("x");
    write_temp("doc.lsp", "(c)\n");
    at(10 * look_every_ms);
    idle();
    EXPECT_FALSE(offered());
    fs::current_path(home);
}

TEST_F(OnDisk, AFailedRecoveryWriteIsToldOnce) {
    // Neither the document's folder nor the home directory exists.
    const fs::path home = fs::current_path();
    fs::current_path(temp_path(""));
    const std::string old_home = std::getenv("HOME");
    setenv("HOME", temp_path("no-home").c_str(), 1);
    open_path("missing/doc.lsp");
    const std::string told =
        " Recovery file of missing/doc.lsp not written (No such file or directory). ";
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        const int64_t start = round * 10 * recovery_delay_ms;
        at(start);
        run_text("x");
        at(start + recovery_delay_ms);
        idle();
        ASSERT_GT(writer().child, 0);
        siginfo_t info;
        ASSERT_EQ(waitid(P_PID, static_cast<id_t>(writer().child), &info, WEXITED | WNOWAIT), 0);
        idle();
        EXPECT_EQ(writer().child, -1);
        EXPECT_EQ(row(25).substr(0, told.size()) == told, round == 0) << row(25);
    }
    setenv("HOME", old_home.c_str(), 1);
    fs::current_path(home);
}

} // namespace
