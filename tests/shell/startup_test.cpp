// Start-up: the file name, the memory fallbacks and the read-error notice.
#include "screen/cursor.h"
#include "screen/rows.h"
#include "screen/view.h"
#include "shell/check.h"
#include "shell/startup.h"
#include "store/alloc.h"
#include "store/lines.h"
#include "support/editor.h"

#include "support/codes.h"
#include <cstdio>
#include <filesystem>
#include <unistd.h>

using namespace testing_support;

namespace {

class Startup : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
    // Runs start-up and reports how it ended, if it did.
    Ending start(const char* name) {
        Ending e;
        try {
            open_path(name);
        } catch (const ProgramExit& x) {
            e = {true, x.status, x.output};
        }
        return e;
    }
};

TEST_F(Startup, NoMemoryForTheLineTableIsFatal) {
    alloc_seam.fail_at = 1;
    Ending e = start(nullptr);
    ASSERT_TRUE(e.ended);
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.output, "There is not enough memory to run this program!\n");
}

TEST_F(Startup, NoMemoryForTheEmptyDocumentIsFatal) {
    alloc_seam.fail_at = 2;
    Ending e = start(nullptr);
    ASSERT_TRUE(e.ended);
    EXPECT_EQ(e.output, "Not enough memory to run this program!\n");
}

TEST_F(Startup, NoMemoryForTheNamedFileFallsBackToAnEmptyNoname) {
    std::string path = write_temp("big.lsp", "(a)\n(b)\n");
    std::string dir = std::filesystem::path(path).parent_path().string();
    std::string cwd = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(dir.c_str()), 0); // where no file "abc" exists
    alloc_seam.fail_at = 2;           // the file's block
    console::push_keys({'x'});        // dismisses the notice
    Ending e = start(path.c_str());
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    EXPECT_FALSE(e.ended);
    EXPECT_EQ(console::keys_pending(), 0);
    EXPECT_EQ(cur_store().file_name, "noname.lsp");
    EXPECT_EQ(cur_store().line_count, 1);
    EXPECT_EQ(line_len(line_at(1)), 0);
}

TEST_F(Startup, UnreadableFileShowsTheReadErrorAndKeepsTheName) {
    std::string dir = temp_path("a-directory");
    std::filesystem::create_directories(dir);
    console::push_keys({0, 72}); // an extended key dismisses the notice too
    Ending e = start(dir.c_str());
    EXPECT_FALSE(e.ended);
    EXPECT_EQ(console::keys_pending(), 0);
    EXPECT_EQ(cur_store().file_name, dir);
    EXPECT_EQ(cur_store().line_count, 1);
}

TEST_F(Startup, WholeDocumentIsAnalysedAfterTheFirstWindow) {
    std::string doc;
    for (int i = 0; i < 40; i++)
        doc += "(x)\n";
    open_text(doc);
    EXPECT_EQ(codes_of(line_at(40))[0], 1);
    EXPECT_EQ(codes_of(line_at(23))[0], 1);
}

// A big file's lines past the first window are linked after it shows; when
// a bare line feed far down shows the file is not CR LF after all, the
// window shows the CRs it first left out.
TEST_F(Startup, LinesPastTheFirstWindowComeWholeAndTheirBreaksAsTheyAre) {
    std::string doc;
    for (int i = 0; i < 300; i++)
        doc += "(x)\r\n";
    open_text(doc + "(y)\n");
    EXPECT_EQ(cur_store().line_count, 301);
    check_list();
    EXPECT_EQ(std::string(line_text(line_at(301))), "(y)");
    EXPECT_NE(row(2).find("(x)\u266a"), std::string::npos) << row(2);
    EXPECT_EQ(cur_store().crlf_file, 0);
    reset();
    open_text(doc);
    EXPECT_EQ(cur_store().line_count, 300);
    EXPECT_EQ(cur_store().crlf_file, 1);
    EXPECT_NE(row(2).find("(x) "), std::string::npos) << row(2);
}

// Opening at a place: a line past the end is the last line; the column
// counts as --check's messages do (a tab to the next multiple of 8, a UTF-8
// character once), and past the line's end the cursor stands just after it;
// 0 leaves either alone.
TEST_F(Startup, OpensAtTheLineAndColumnGiven) {
    const struct {
        int32_t line, column;
        int32_t want_line, want_top, want_index;
    } cases[] = {
        {0, 0, 1, 1, 0},    {7, 0, 7, 7, 0},       {7, 3, 7, 7, 2}, {50, 0, 50, 50, 0},
        {51, 2, 50, 50, 1}, {99999, 9, 50, 50, 5}, {0, 3, 1, 1, 2}, {52, 1, 50, 50, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.line << ":" << c.column);
        reset();
        open_text(numbered(50));
        open_at(c.line, c.column);
        EXPECT_EQ(cursor_number(), c.want_line);
        EXPECT_EQ(top_number(), c.want_top);
        EXPECT_EQ(cur_view().cursor.index, c.want_index);
        char status[8];
        std::snprintf(status, sizeof status, "%4d:", c.want_line);
        EXPECT_EQ(row_span(1, 1, 5), status); // the status line shows the line
    }
}

TEST_F(Startup, ColumnsOfCheckMessagesLeadBackToTheirCharacter) {
    const std::string line = "\t(\xCE\xBB a\t\xE6\x97\xA5))";
    open_text("(x)\n" + line + "\n");
    // Every character's message column opens on that character.
    for (int32_t i = 0; i < static_cast<int32_t>(line.size()); i++) {
        if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) continue;
        SCOPED_TRACE(i);
        open_at(2, message_column(line.c_str(), i));
        EXPECT_EQ(cur_view().cursor.index, i);
    }
    open_at(2, 4); // inside the tab: the tab
    EXPECT_EQ(cur_view().cursor.index, 0);
    open_at(2, 40);
    EXPECT_EQ(cur_view().cursor.index, static_cast<int32_t>(line.size()));
}

} // namespace
