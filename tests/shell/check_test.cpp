// The batch check: one GNU-style line per unbalanced file, and its status.
#include "analysis/syntax.h"
#include "shell/check.h"
#include "support/editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

using namespace testing_support;

namespace {

// What one run of check_files left behind: its return value and the text it put on each stream.
struct Checked {
    int status;
    std::string out, err;
};

// GoogleTest allows one capture per stream at a time, so both are ended before returning and a
// test can call this again. With syntax at -1 the .el file below passes, though syntax_classic
// rejects it.
Checked check(const std::vector<std::string>& files, int syntax = -1) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = check_files(files, syntax);
    std::string out = testing::internal::GetCapturedStdout();
    return Checked{status, out, testing::internal::GetCapturedStderr()};
}

TEST(Check, PrintsEveryProblemOfEachFileAndItsStatus) {
    const std::string good = write_temp("good.el", "(a ?\\) [b])\n;; (\n");
    const std::string bad = write_temp("bad.scm", "(define (f)\n  #;(x\n\t[y)))\n");
    const std::string open = write_temp("open.clj", "(ns a)\n(defn f [x]\n  {:a x}\n");
    Checked r = check({good});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    r = check({good, bad, open});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              bad + ":3:11: wrong closer ')' for '['\n" + open + ":2:1: '(' is not closed\n");
    // --syntax reads every file alike: as classic, the good file's ?\) closes its form.
    r = check({good}, syntax_classic);
    EXPECT_EQ(r.out, good + ":1:11: surplus closer ')'\n");
}

// Every problem, one line each in the order of the file: a closer of the
// wrong kind still closes its level, so a form it leaves open is named
// before it; a surplus closer is named once and the forms after it are read
// as if it were not there.
TEST(Check, ListsEveryProblemInTheOrderOfTheFile) {
    const struct {
        const char* leaf;
        const char* text;
        const char* says;
    } cases[] = {
        {"t.el", "(a)\n(b\n  [c)\n(d)\n",
         ":2:1: '(' is not closed\n:3:5: wrong closer ')' for '['\n"},
        {"s.el", "(a))\n(b)\n)\n(c\n",
         ":1:4: surplus closer ')'\n:3:1: surplus closer ')'\n:4:1: '(' is not closed\n"},
        {"w.clj", "(a [b) c]\n(d)\n",
         ":1:6: wrong closer ')' for '['\n:1:9: wrong closer ']' for '('\n"},
        {"n.el", "(a\n (b]\n (c)))\n(d\n",
         ":2:4: wrong closer ']' for '('\n:3:6: surplus closer ')'\n:4:1: '(' is not closed\n"},
        {"u.clj", "(a\n (b]\n (c}\n",
         ":1:1: '(' is not closed\n:2:4: wrong closer ']' for '('\n"
         ":3:4: wrong closer '}' for '('\n"},
        {"m.lsp", ")(a\n", ":1:1: surplus closer ')'\n:1:2: '(' is not closed\n"},
        {"p.lsp", "(a\n(b)\n", ":1:1: '(' is not closed\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string path = write_temp(c.leaf, c.text);
        std::string want;
        for (const char* line = c.says; *line != '\0';) {
            const char* end = std::strchr(line, '\n') + 1;
            want += path + std::string(line, end);
            line = end;
        }
        Checked r = check({path});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, want);
    }
}

TEST(Check, AFileOfNoKnownNameIsReadInTheSyntaxItsFirstLineSays) {
    const std::string script = write_temp("run", "#!/usr/bin/emacs --script\n(a ?\\))\n");
    Checked r = check({script});
    EXPECT_EQ(r.status, 0) << r.out;
    // A Guile script's header and its #{ }# symbols hold no brackets.
    r = check({write_temp("guiled", "#!/usr/bin/guile \\\n-e (main -s\n!#\n(define #{a(b}# 1)\n")});
    EXPECT_EQ(r.status, 0) << r.out;
    r = check({write_temp("plain", ";; (a ?\\))\n(a ?\\))\n")});
    EXPECT_EQ(r.out, temp_path("plain") + ":2:7: surplus closer ')'\n");
    // After a byte order mark: the first line, and its columns, begin after it.
    r = check({write_temp("marked", "\xEF\xBB\xBF;; -*- lisp -*-\n(a |b)|))\n")});
    EXPECT_EQ(r.out, temp_path("marked") + ":2:9: surplus closer ')'\n");
}

TEST(Check, AFileThatCannotBeReadIsStatus2) {
    const std::string bad = write_temp("bad.el", ")\n");
    Checked r = check({temp_path("none.el"), bad});
    // Status 2 outranks the 1 that the unbalanced file alone would give. The unreadable file comes
    // first, so the report on bad.el shows that the run goes on after a failure.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, bad + ":1:1: surplus closer ')'\n");
    EXPECT_EQ(r.err, "tessaly: " + temp_path("none.el") + ": No such file or directory\n");
}

TEST(Check, OnlyARegularFileIsRead) {
    // A FIFO with no writer must not wait, /dev/zero must not read until
    // memory runs out: each is one line and status 2.
    const std::string fifo = temp_path("pipe.lsp");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string dir = temp_path("dir.lsp");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const struct {
        std::string name, why;
    } cases[] = {
        {fifo, "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {dir, "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Checked r = check({c.name});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "tessaly: " + c.name + ": " + c.why + "\n");
    }
}

// A name's control bytes never reach the terminal: on standard output and
// on standard error alike they are written out.
TEST(Check, ControlBytesOfANameAreEscaped) {
    const std::string hostile = "\x1b]0;title\x07\x1b[2J\x1b]52;c;aGk=\x07\x9b"
                                "31m";
    const std::string escaped = "\\e]0;title\\a\\e[2J\\e]52;c;aGk=\\a\\x9b31m";
    const std::string bad = write_temp(hostile + ".el", ")\n");
    Checked r = check({bad, temp_path(hostile + "-none.el")});
    EXPECT_EQ(r.status, 2);
    const std::string dir = temp_path("");
    EXPECT_EQ(r.out, dir + escaped + ".el:1:1: surplus closer ')'\n");
    EXPECT_EQ(r.err, "tessaly: " + dir + escaped + "-none.el: No such file or directory\n");
    for (unsigned char c : r.out + r.err)
        EXPECT_TRUE((c >= 0x20 && c < 0x7F) || c == '\n') << "a raw byte " << int(c);
}

TEST(Check, ColumnsCountCharactersWithTabStopsOfEight) {
    EXPECT_EQ(message_column("abc", 0), 1);
    EXPECT_EQ(message_column("abc", 2), 3);
    // The offset counts bytes from 0 and the column counts from 1. A tab moves to the next stop,
    // so '(' lands on 9 both here and after "ab".
    EXPECT_EQ(message_column("\t(", 1), 9);
    EXPECT_EQ(message_column("ab\t(", 3), 9);
    EXPECT_EQ(message_column("\xc3\xa9(", 2), 2) << "a two-byte character is one column";
}

} // namespace
