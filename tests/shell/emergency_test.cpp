// Emergency save on hang-up and termination: where the copy goes, that it
// holds what a save would write, and that nothing existing is touched.
#include "shell/emergency.h"
#include "shell/loop.h"
#include "shell/startup.h"
#include "store/lines.h"
#include "support/editor.h"
#include "support/small_disk.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// Checks the emergency copy by opening a document, usually changing it, and then ending the
// program through hang_up() or, in one test, fatal_error(). The results are read from the exit
// status, the text on standard error and the files left on disk. SetUp() points HOME at a
// directory under the test's own temporary path, because HOME is where the copy goes when it can't
// be written beside the document, and TearDown() puts the old value back. Tests make a document
// count as changed either by clearing the store's saved flag or by typing through run_text().
class Emergency : public ::testing::Test {
  protected:
    void SetUp() override {
        reset();
        const char* home = std::getenv("HOME");
        // Copied into a string at once, since the later setenv() may invalidate the pointer
        // getenv() returned.
        old_home = home ? home : "";
        home_dir = temp_path("home");
        fs::create_directories(home_dir);
        setenv("HOME", home_dir.c_str(), 1);
    }
    void TearDown() override { setenv("HOME", old_home.c_str(), 1); }

    // Runs the terminate hook as the terminal backend would; returns the exit
    // status and what it said on standard error.
    int hang_up(int sig, std::string& said) {
        ::testing::internal::CaptureStderr();
        // Stays -1 if emergency_exit() returns without throwing, which matches none of the
        // expected 128 + signal values.
        int status = -1;
        try {
            emergency_exit(sig);
        } catch (const ProgramExit& x) {
            status = x.status;
        }
        // Reached with or without the exception, so the capture is closed before the next one
        // starts; gtest allows only one at a time.
        said = ::testing::internal::GetCapturedStderr();
        return status;
    }

    // What F2's writer makes of the document in memory.
    std::string as_saved() {
        // A separate file, so that making the reference leaves both the document and its .save
        // name alone.
        std::string path = temp_path("reference.out");
        EXPECT_EQ(write_file(path), 0);
        return read_file(path);
    }

    std::string old_home;
    std::string home_dir;
};

TEST_F(Emergency, UnsavedDocumentGoesBesideItByteForByte) {
    struct Case {
        const char* what;
        std::string content;
    };
    // The case with NUL bytes passes an explicit length, because a plain C string would end at the
    // first NUL.
    const Case cases[] = {
        {"line feeds", "(a)\n(b c)\n"},
        {"CR LF", "(a)\r\n(b c)\r\n"},
        {"no final line end", "(a)\n(b"},
        {"NUL bytes and a lone CR", std::string("a\0b\rc\n\0\n", 9)},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        std::string doc = write_temp("doc.lsp", c.content);
        // Every case reuses the name doc.lsp; a copy left by the previous one would push this one
        // to doc.lsp.save.1.
        fs::remove(doc + ".save");
        open_path(doc.c_str());
        std::string expected = as_saved();
        // Cleared after as_saved(), so the document counts as changed whatever that write did to
        // the flag.
        cur_store().saved = 0;
        std::string said;
        EXPECT_EQ(hang_up(SIGHUP, said), 128 + SIGHUP);
        // Compared with a real save rather than with c.content, as a save can differ from what was
        // read: an empty document, for one, is written as a single line feed.
        EXPECT_EQ(read_file(doc + ".save"), expected);
        EXPECT_EQ(read_file(doc), c.content) << "the document itself was touched";
        EXPECT_NE(said.find(doc + ".save"), std::string::npos) << said;
    }
}

TEST_F(Emergency, ExistingSaveFilesAreNeverOverwritten) {
    std::string doc = write_temp("doc.lsp", "(new)\n");
    write_temp("doc.lsp.save", "first\n");
    write_temp("doc.lsp.save.1", "second\n");
    open_path(doc.c_str());
    cur_store().saved = 0;
    std::string said;
    EXPECT_EQ(hang_up(SIGTERM, said), 128 + SIGTERM);
    EXPECT_EQ(read_file(doc + ".save"), "first\n");
    EXPECT_EQ(read_file(doc + ".save.1"), "second\n");
    // With .save and .save.1 both taken, the number goes up to the first free name, .save.2.
    EXPECT_EQ(read_file(doc + ".save.2"), "(new)\n");
    EXPECT_NE(said.find(doc + ".save.2"), std::string::npos) << said;
}

TEST_F(Emergency, AFileInTheWayOfTheNameIsNotFollowed) {
    std::string doc = write_temp("doc.lsp", "(new)\n");
    std::string target = write_temp("target", "keep\n");
    // Writing through this link would replace the contents of target, so the name has to count as
    // taken and the copy goes to .save.1.
    fs::create_symlink(target, doc + ".save");
    open_path(doc.c_str());
    cur_store().saved = 0;
    std::string said;
    hang_up(SIGHUP, said);
    EXPECT_EQ(read_file(target), "keep\n");
    EXPECT_EQ(read_file(doc + ".save.1"), "(new)\n");
}

TEST_F(Emergency, AnUnwritableDirectoryFallsBackToHome) {
    // The document's directory does not exist, so no file can be made there.
    std::string doc = temp_path("missing") + "/doc.lsp";
    open_path(doc.c_str());
    cur_store().saved = 0;
    std::string said;
    EXPECT_EQ(hang_up(SIGHUP, said), 128 + SIGHUP);
    // Only the last part of the path is kept under HOME. The document opened from a missing file
    // is one empty line, hence the lone line feed.
    EXPECT_EQ(read_file(home_dir + "/doc.lsp.save"), "\n");
    EXPECT_NE(said.find(home_dir + "/doc.lsp.save"), std::string::npos) << said;
}

TEST_F(Emergency, AFullDiskFallsBackToHomeAndLeavesNoPartialCopy) {
    // The copy beside the document can be made but not written.
    SmallDisk disk(temp_path("disk"));
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    const std::string doc = disk.dir + "/doc.lsp";
    write_temp("disk/doc.lsp", "(a)\n");
    open_path(doc.c_str());
    // Filled only after the document is written and opened, since both need the disk to have room.
    disk.fill("filler");
    run_text("z");
    std::string said;
    EXPECT_EQ(hang_up(SIGHUP, said), 128 + SIGHUP);
    EXPECT_FALSE(fs::exists(doc + ".save")) << "a partial copy stayed beside the document";
    EXPECT_EQ(read_file(home_dir + "/doc.lsp.save"), "z(a)\n");
    EXPECT_NE(said.find(home_dir + "/doc.lsp.save"), std::string::npos) << said;

    // With the home directory full too, both places and the reason are named.
    reset();
    // HOME is now the document's own directory, so the second place is on the same full disk.
    setenv("HOME", disk.dir.c_str(), 1);
    open_path(doc.c_str());
    run_text("y");
    hang_up(SIGHUP, said);
    EXPECT_FALSE(fs::exists(doc + ".save"));
    // The closing "; " shows that the list goes on to a second place after the first reason.
    EXPECT_NE(said.find("could not be saved: " + doc + ".save: No space left on device; "),
              std::string::npos)
        << said;
}

TEST_F(Emergency, NonameSavesInTheCurrentDirectory) {
    std::string cwd = fs::current_path().string();
    std::string dir = temp_path("cwd");
    fs::create_directories(dir);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    open_path(nullptr);
    cur_store().saved = 0;
    std::string said;
    int status = hang_up(SIGINT, said);
    // Goes back before the checks, so later tests don't start in the temporary directory; dir is
    // used below as a full path.
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    EXPECT_EQ(status, 128 + SIGINT);
    EXPECT_EQ(read_file(dir + "/noname.lsp.save"), "\n");
}

TEST_F(Emergency, WithoutChangesNothingIsWritten) {
    std::string doc = write_temp("doc.lsp", "(a)\n");
    open_path(doc.c_str());
    std::string said;
    EXPECT_EQ(hang_up(SIGHUP, said), 128 + SIGHUP);
    EXPECT_FALSE(fs::exists(doc + ".save"));
    EXPECT_EQ(said, "");
}

TEST_F(Emergency, NowhereToWriteStillEndsAndSaysSo) {
    std::string doc = temp_path("missing") + "/doc.lsp";
    open_path(doc.c_str());
    // The parent directory no-home is never created, so HOME fails just as the document's
    // directory does.
    setenv("HOME", (temp_path("no-home") + "/x").c_str(), 1);
    cur_store().saved = 0;
    std::string said;
    EXPECT_EQ(hang_up(SIGTERM, said), 128 + SIGTERM);
    EXPECT_NE(said.find("could not be saved"), std::string::npos) << said;
}

TEST_F(Emergency, TypedTextInTheEditBufferIsSaved) {
    std::string doc = write_temp("doc.lsp", "(a)\n(b)\n");
    open_path(doc.c_str());
    run_text("xy");
    // The flag is not cleared by hand here: typing alone must mark the document as changed, or
    // hang_up() would write nothing.
    ASSERT_EQ(cur_store().saved, 0);
    std::string said;
    hang_up(SIGHUP, said);
    EXPECT_EQ(read_file(doc + ".save"), "xy(a)\n(b)\n");
}

TEST_F(Emergency, AFatalErrorKeepsUnsavedChanges) {
    // A state the editor cannot go on from ends the program; an edit made
    // before goes to the emergency copy, and without one nothing is written.
    for (bool edited : {true, false}) {
        SCOPED_TRACE(edited ? "edited" : "unedited");
        reset();
        std::string doc = write_temp("flat.lsp", "(a)\n(b c)\n");
        fs::remove(doc + ".save");
        open_path(doc.c_str());
        if (edited) run_text("q");
        ::testing::internal::CaptureStderr();
        // Filled in only by the catch below, so e.ended also proves that fatal_error() did not
        // return.
        Ending e;
        try {
            fatal_error("Not enough memory to run this program!");
        } catch (const ProgramExit& x) {
            e = Ending{true, x.status, x.output};
        }
        std::string said = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(e.ended);
        EXPECT_EQ(e.status, 1);
        EXPECT_EQ(e.output, "Not enough memory to run this program!\n");
        EXPECT_EQ(read_file(doc), "(a)\n(b c)\n");
        // Holds in both rounds: the copy exists after the edit and is absent without one.
        EXPECT_EQ(fs::exists(doc + ".save"), edited);
        if (edited) {
            EXPECT_EQ(read_file(doc + ".save"), "q(a)\n(b c)\n");
        }
        EXPECT_EQ(said.find(doc + ".save") != std::string::npos, edited) << said;
    }
}

TEST_F(Emergency, TheNoticeShowsControlBytesOfTheNameEscaped) {
    // The literal is split after \x9b because a hex escape takes in all the hex digits that
    // follow, and would swallow the 31.
    std::string doc = write_temp("evil\x1b]0;x\x07\x9b"
                                 "31m.lsp",
                                 "(a)\n");
    open_path(doc.c_str());
    run_text("z");
    std::string said;
    hang_up(SIGHUP, said);
    // The file on disk keeps the raw bytes of the name; only the notice is escaped.
    EXPECT_EQ(read_file(doc + ".save"), "z(a)\n");
    for (unsigned char c : said)
        EXPECT_TRUE((c >= 0x20 && c < 0x7F) || c == '\n')
            << "a raw byte " << int(c) << ": " << said;
    EXPECT_NE(said.find("evil\\e]0;x\\a\\x9b31m.lsp.save"), std::string::npos) << said;
}

} // namespace
