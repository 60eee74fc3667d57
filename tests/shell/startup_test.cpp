// Start-up: the file name, the memory fallbacks and the read-error notice.
#include "shell/startup.h"
#include "store/alloc.h"
#include "store/lines.h"
#include "support/editor.h"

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

TEST_F(Startup, NoMemoryForTheSentinelIsFatal) {
    alloc_fail_at = 1;
    Ending e = start(nullptr);
    ASSERT_TRUE(e.ended);
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.output, "There is not enough memory to run this program!\n");
}

TEST_F(Startup, NoMemoryForTheEmptyDocumentIsFatal) {
    alloc_fail_at = 2;
    Ending e = start(nullptr);
    ASSERT_TRUE(e.ended);
    EXPECT_EQ(e.output, "Not enough memory to run this program!\n");
}

TEST_F(Startup, NoMemoryForTheNamedFileFallsBackToAnEmptyNoname) {
    std::string path = write_temp("big.lsp", "(a)\n(b)\n");
    std::string dir = std::filesystem::path(path).parent_path().string();
    std::string cwd = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(dir.c_str()), 0); // where no file "abc" exists
    alloc_fail_at = 3;                // the second line's record
    console::push_keys({'x'});        // dismisses the notice
    Ending e = start(path.c_str());
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    EXPECT_FALSE(e.ended);
    EXPECT_EQ(console::keys_pending(), 0);
    EXPECT_EQ(file_name, "noname.lsp");
    EXPECT_EQ(line_count, 1);
    EXPECT_EQ(line_head->next->len, 0);
}

TEST_F(Startup, UnreadableFileShowsTheReadErrorAndKeepsTheName) {
    std::string dir = temp_path("a-directory");
    std::filesystem::create_directories(dir);
    console::push_keys({0, 72}); // an extended key dismisses the notice too
    Ending e = start(dir.c_str());
    EXPECT_FALSE(e.ended);
    EXPECT_EQ(console::keys_pending(), 0);
    EXPECT_EQ(file_name, dir);
    EXPECT_EQ(line_count, 1);
}

TEST_F(Startup, WholeDocumentIsAnalysedAfterTheFirstWindow) {
    std::string doc;
    for (int i = 0; i < 40; i++)
        doc += "(x)\n";
    open_text(doc);
    EXPECT_EQ(nth_line(40)->attr[0], 1);
    EXPECT_EQ(nth_line(23)->attr[0], 1);
}

} // namespace
