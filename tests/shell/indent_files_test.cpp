// tessaly --indent: the file re-indented on standard output, or with --write
// rewritten through the safe save, and the exit status.
#include "analysis/syntax.h"
#include "shell/cmdline.h"
#include "shell/indent_files.h"
#include "support/editor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace testing_support;

namespace {

struct Indented {
    int status;
    std::string out, err;
};

Indented indent(const std::vector<std::string>& files, bool write, int syntax = -1) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = indent_files(files, syntax, 8, write);
    std::string out = testing::internal::GetCapturedStdout();
    return Indented{status, out, testing::internal::GetCapturedStderr()};
}

const std::string misplaced = "(defun f (x)\n(when x\n\t(g)))";
const std::string placed = "(defun f (x)\n  (when x\n    (g)))";

TEST(IndentFiles, PrintsTheFileReindentedByItsName) {
    const std::string el = write_temp("f.el", misplaced);
    Indented r = indent({el}, false);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, placed);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(el), misplaced); // only printed
    // --syntax for a name that names no dialect; a file already indented
    // comes out byte for byte, tabs and CR line ends kept.
    const std::string kept = "(abcdef x\r\n\ty)\r\n(g)";
    const std::string lsp = write_temp("kept.lsp", kept);
    EXPECT_EQ(indent({lsp}, false, syntax_cl).out, kept);
}

TEST(IndentFiles, WriteRewritesOnlyWhatChangesKeepingABackup) {
    const std::string changed = write_temp("w.lisp", misplaced);
    const std::string same = write_temp("same.lisp", placed);
    Indented r = indent({changed, same}, true);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(changed), placed);
    EXPECT_EQ(read_file(temp_path("w.lisp~")), misplaced); // a dialect's backup, as F2 makes it
    struct stat st {};
    EXPECT_NE(stat(temp_path("same.lisp~").c_str(), &st), 0) << "a file that does not change is "
                                                                "not saved";
    // The classic syntax keeps STEM.bak.
    const std::string classic = write_temp("c.lsp", misplaced);
    EXPECT_EQ(indent({classic}, true).status, 0);
    EXPECT_EQ(read_file(temp_path("c.bak")), misplaced);
}

TEST(IndentFiles, AFileOfNoKnownNameIsReadByItsFirstLine) {
    const std::string mark = ";; -*- mode: emacs-lisp -*-\n";
    const std::string script = write_temp("init-script", mark + misplaced);
    EXPECT_EQ(indent({script}, false).out, mark + placed);
}

TEST(IndentFiles, StatusIs1WhenAFileCannotBeWrittenAnd2WhenOneCannotBeRead) {
    const std::string ro = write_temp("ro.scm", misplaced);
    ASSERT_EQ(chmod(ro.c_str(), 0444), 0); // refused also for root: the owner's bit counts
    const std::string ok = write_temp("ok.scm", misplaced);
    Indented r = indent({ro, ok}, true);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(ro), misplaced);
    EXPECT_EQ(read_file(ok), placed); // the files after it are still done
    EXPECT_NE(r.err.find(ro + ": cannot be written"), std::string::npos) << r.err;

    r = indent({temp_path("none.el"), ro}, true);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("tessaly: " + temp_path("none.el") + ": No such file or directory\n", 0),
              0u)
        << r.err;
    r = indent({temp_path("")}, false);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
}

TEST(IndentFiles, CommandLineTakesIndentAndWrite) {
    const char* argv[] = {"tessaly", "--indent", "--write", "--syntax", "cl", "a.x", "b.y"};
    const CommandLine cl = parse_command_line(7, argv);
    EXPECT_TRUE(cl.error.empty());
    EXPECT_TRUE(cl.indent);
    EXPECT_TRUE(cl.write);
    EXPECT_EQ(cl.syntax, syntax_cl);
    EXPECT_EQ(cl.names, (std::vector<std::string>{"a.x", "b.y"}));
}

} // namespace
