// Files and edits past the document's limits: refused with a notice that
// names the limit, with nothing changed and nothing on disk overwritten.
#include "shell/check.h"
#include "shell/files.h"
#include "shell/indent_files.h"
#include "shell/loop.h"
#include "store/lines.h"
#include "support/editor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace testing_support;

namespace {

const std::string too_long = "a line is longer than 2147483647 bytes, the limit. ";

// Runs in the test's own directory, beside z.lsp: "(a)\n" and then a line
// one byte longer than a line can be, sparse so it takes no disk.
class Limits : public ::testing::Test {
  protected:
    void SetUp() override {
        reset();
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        home = buf;
        ASSERT_EQ(chdir(temp_path("").c_str()), 0);
        write_temp("z.lsp", "(a)\n");
        if (truncate("z.lsp", off_t{4} + longest_line + 1) != 0)
            GTEST_SKIP() << "the file system takes no file this large: " << std::strerror(errno);
    }
    void TearDown() override { EXPECT_EQ(chdir(home.c_str()), 0); }
    static off_t size_of(const char* name) {
        struct stat st {};
        return stat(name, &st) == 0 ? st.st_size : -1;
    }
    static void answer(const std::string& text) {
        console::push_text(text);
        console::push_keys({ENTER});
    }
    std::string home;
};

// At start-up the document is empty under the file's name, and F2 does not
// write it over the file: it asks for another name.
TEST_F(Limits, AFileWithALineTooLongIsRefusedAtStartUpAndNeverSavedOver) {
    Stopped s = stop_when_keys_run_out({}, [] { open_path("z.lsp"); });
    ASSERT_TRUE(s.ran_out);
    EXPECT_EQ(s.rows[24],
              " Cannot open z.lsp: " + too_long + std::string(80 - 20 - too_long.size(), ' '));
    reset();
    console::push_keys({'k'});
    open_path("z.lsp");
    EXPECT_EQ(cur_store().file_name, "z.lsp");
    EXPECT_EQ(document_text(), "");
    run_keys({'X'});
    ASSERT_EQ(document_text(), "X");
    // The same name, also by another path, is refused; Esc gives up.
    console::push_keys({0, F2});
    answer("z.lsp");
    console::push_keys({'k'});
    answer("./z.lsp");
    console::push_keys({'k', ESC});
    run_keys({});
    EXPECT_EQ(size_of("z.lsp"), off_t{4} + longest_line + 1);
    EXPECT_EQ(size_of("z.bak"), -1);
    EXPECT_EQ(size_of("z.lsp~"), -1);
    EXPECT_EQ(cur_store().saved, 0);
    // Another name takes the text, and is the document's file from then on.
    console::push_keys({0, F2});
    answer("other.lsp");
    run_keys({'Y', 0, F2});
    EXPECT_EQ(read_file("other.lsp"), "XY\n");
    EXPECT_EQ(cur_store().file_name, "other.lsp");
    EXPECT_EQ(cur_store().saved, 1);
    check_list();
}

// F3 and Ctrl-K R leave the document as it was.
TEST_F(Limits, F3AndReadingInRefuseTheFileAndChangeNothing) {
    open_text("(first)\n", "doc.lsp");
    console::push_keys({0, F3});
    answer("z.lsp");
    Stopped s = stop_when_keys_run_out({}, [] { command_loop(); });
    ASSERT_TRUE(s.ran_out);
    EXPECT_EQ(s.rows[24].substr(0, 20 + too_long.size()), " Cannot open z.lsp: " + too_long);
    reset();
    open_text("(first)\n", "doc.lsp");
    const std::string first = cur_store().file_name;
    console::push_keys({0, F3});
    answer("z.lsp");
    run_keys({'k'});
    EXPECT_EQ(cur_store().file_name, first);
    EXPECT_EQ(document_text(), "(first)");
    console::push_keys({ctrl('K'), 'R'});
    answer("z.lsp");
    s = stop_when_keys_run_out({}, [] { command_loop(); });
    ASSERT_TRUE(s.ran_out);
    EXPECT_EQ(s.rows[24].substr(0, 20 + too_long.size()), " Cannot open z.lsp: " + too_long);
    reset();
    open_text("(first)\n", "doc.lsp");
    console::push_keys({ctrl('K'), 'R'});
    answer("z.lsp");
    run_keys({'k'});
    EXPECT_EQ(document_text(), "(first)");
    EXPECT_EQ(cur_store().saved, 1);
    check_list();
}

TEST_F(Limits, CheckAndIndentExit2NamingTheLimit) {
    const std::string said = "tessaly: z.lsp: a line is longer than 2147483647 bytes, the limit\n";
    testing::internal::CaptureStderr();
    EXPECT_EQ(check_files({"z.lsp"}, -1), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), said);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(indent_files({"z.lsp"}, -1, 8, true), 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), said);
    EXPECT_EQ(size_of("z.lsp"), off_t{4} + longest_line + 1);
}

} // namespace
