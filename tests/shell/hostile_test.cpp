// Hostile and odd files: binary, huge, NUL bytes, mixed line ends, escape
// sequences. Each opens, shows its bytes as cells, moves, edits and saves
// back byte for byte where it was not edited. Names that cannot be opened
// or written give a clear outcome and overwrite nothing.
#include "analysis/filters.h"
#include "console/glyphs.h"
#include "screen/cursor.h"
#include "screen/rows.h"
#include "screen/view.h"
#include "shell/emergency.h"
#include "shell/loop.h"
#include "shell/startup.h"
#include "shell/undo.h"
#include "store/history.h"
#include "store/lines.h"
#include "support/editor.h"
#include "support/list_check.h"
#include "support/round_trip.h"

#include <cerrno>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

struct OddFile {
    const char* what;
    std::string content;
};

std::vector<OddFile> odd_files() {
    std::string escapes;
    for (int i = 0; i < 200; i++)
        escapes += "\x1b[2J\x1b]0;title\x07\x9b"
                   "31m\x1b"
                   "c";
    return {
        {"the test program itself", read_file("/proc/self/exe")},
        {"one 10 MB line", std::string(10 << 20, 'x') + "("},
        {"a million empty lines", std::string(1000000, '\n')},
        {"NUL bytes", std::string("(a\0b)\n\0\0\n(c \0)", 15)},
        {"CR LF", "(a)\r\n  (b c)\r\n\r\n"},
        {"lone CRs among LFs and CR LFs", "(a)\r(b)\n(c)\r\n\r\r"},
        {"escape sequences", escapes + "\n" + escapes},
    };
}

// Window row 1 shows no control code, whatever the file holds; a first line
// without tabs and bytes from 128 on shows one byte a cell, each as itself or
// as its glyph.
void expect_first_row_is_safe(const std::string& content) {
    for (int x = cur_view().gutter + 1; x <= console::cols(); x++) {
        char32_t c = console::cell_at(x, 2).ch;
        EXPECT_FALSE(c < 0x20 || (c >= 0x7F && c < 0xA0))
            << "column " << x << " holds " << static_cast<uint32_t>(c);
    }
    std::size_t end = content.find('\n');
    std::string first = content.substr(0, end);
    if (cur_store().crlf_file && end != std::string::npos) first.pop_back(); // the CR of CR LF
    first = first.substr(0, static_cast<std::size_t>(console::cols() - cur_view().gutter - 1));
    for (unsigned char b : first)
        if (b == '\t' || b >= 0x80) return;
    for (std::size_t i = 0; i < first.size(); i++) {
        auto b = static_cast<unsigned char>(first[i]);
        EXPECT_EQ(console::cell_at(cur_view().gutter + 1 + static_cast<int>(i), 2).ch,
                  console::cell_glyph(b, true))
            << "byte " << i << " of the first line";
    }
}

TEST(Hostile, OddFilesOpenMoveAndSaveBackByteForByte) {
    for (const OddFile& f : odd_files()) {
        SCOPED_TRACE(f.what);
        reset();
        std::string path = write_temp("odd.lsp", f.content);
        open_path(path.c_str());
        check_list();
        expect_first_row_is_safe(f.content);
        // The end of the first line, a page down, the last line, a line by
        // number, back to the top.
        run_keys({0, END, 0, PGDN, 0, CTRL_PGDN});
        EXPECT_EQ(cursor_number(), cur_store().line_count);
        std::string middle = std::to_string(cur_store().line_count / 2 + 1);
        console::push_keys({ctrl('Q'), 'g'});
        console::push_text(middle);
        run_keys({ENTER});
        EXPECT_EQ(cursor_number(), cur_store().line_count / 2 + 1);
        run_keys({0, CTRL_PGUP, 0, END});
        check_list();
        // Saved untouched, the file is what it was (a last line end added).
        std::string f2_out = temp_path("f2.out");
        ASSERT_EQ(write_file(f2_out), 0);
        EXPECT_TRUE(read_file(f2_out) == expected_round_trip(f.content)) << "write_file changed it";
        fs::remove(temp_path("odd.bak"));
        run_keys({0, F2});
        ASSERT_TRUE(fs::exists(temp_path("odd.bak"))) << "F2 made no backup";
        EXPECT_TRUE(read_file(path) == expected_round_trip(f.content)) << "F2 changed it";
        EXPECT_TRUE(read_file(temp_path("odd.bak")) == f.content) << "the backup differs";
    }
}

TEST(Hostile, OddFilesTakeAnEditAtTheirStart) {
    for (const OddFile& f : odd_files()) {
        SCOPED_TRACE(f.what);
        reset();
        std::string path = write_temp("odd.lsp", f.content);
        open_path(path.c_str());
        run_keys({0, CTRL_PGDN, 0, CTRL_PGUP, 0, HOME});
        run_text("q");
        check_list();
        EXPECT_EQ(cur_store().saved, 0) << "the typed key was refused";
        std::string want = "q" + expected_round_trip(f.content);
        run_keys({0, F2});
        std::string got = read_file(path);
        EXPECT_TRUE(got == want) << "saved " << got.size() << " bytes, not " << want.size();
    }
}

class Unopenable : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
    // Starts on the name, dismissing the read-error notice if one comes.
    void start(const std::string& name) {
        console::push_keys({'x'});
        open_path(name.c_str());
        check_list();
        EXPECT_EQ(cur_store().line_count, 1);
        EXPECT_EQ(document_text(), "");
    }
};

TEST_F(Unopenable, ADirectoryIsAReadErrorAndStaysADirectory) {
    std::string dir = temp_path("adir");
    fs::create_directories(dir);
    start(dir);
    EXPECT_EQ(console::keys_pending(), 0) << "no read-error notice";
    EXPECT_EQ(cur_store().load_error, EISDIR);
    // Saving cannot write over it: the failure notice takes a key, then the
    // name prompt comes up and the text goes elsewhere.
    // The prompt holds 63 characters: a short directory of its own.
    char short_dir[] = "/tmp/tsl-XXXXXX";
    ASSERT_NE(mkdtemp(short_dir), nullptr);
    std::string other = std::string(short_dir) + "/elsewhere.lsp";
    console::push_keys({0, F2, 'x'});
    console::push_text(other);
    run_keys({ENTER});
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_TRUE(fs::exists(other));
    fs::remove_all(short_dir);
}

TEST_F(Unopenable, AnUnreadableFileIsAReadErrorAndKeepsItsBytes) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
    std::string path = write_temp("secret.lsp", "(secret)\n");
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    start(path);
    EXPECT_EQ(cur_store().load_error, EACCES);
    chmod(path.c_str(), 0600);
    EXPECT_EQ(read_file(path), "(secret)\n");
}

TEST_F(Unopenable, AFileThatFailsToReadIsAReadError) {
    // Readable by name, but every read fails, also for root.
    start("/proc/self/mem");
    EXPECT_EQ(cur_store().load_error, EIO);
}

TEST_F(Unopenable, ANameOf4000CharactersIsAReadErrorAndNothingIsWritten) {
    std::string dir = temp_path("long");
    fs::create_directories(dir);
    std::string name = dir + "/" + std::string(4000 - dir.size() - 1, 'n');
    ASSERT_EQ(name.size(), 4000u);
    start(name);
    EXPECT_EQ(cur_store().load_error, ENAMETOOLONG);
    EXPECT_EQ(cur_store().file_name, name);
    // The status line shows the name's end and stays one row.
    EXPECT_EQ(row_span(1, 45, 36), "\u2026" + name.substr(name.size() - 35));
    run_keys({0, F2, ENTER, ENTER});
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(Unopenable, AnEmergencyForALongNameGoesHomeUnderAShortName) {
    std::string home = temp_path("home");
    fs::create_directories(home);
    std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", home.c_str(), 1);
    std::string name = temp_path("x") + "/" + std::string(3000, 'n') + ".lsp";
    start(name);
    cur_store().saved = 0;
    std::string why;
    std::string path = emergency_save(why);
    setenv("HOME", old_home.c_str(), 1);
    ASSERT_NE(path, "") << why;
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(home));
    EXPECT_EQ(read_file(path), "\n");
}

} // namespace

namespace {

// The editing keys of the property test, each a whole command (prompts
// answered). COMPRESS is left out: with every line hidden it ends the editor.
const std::vector<std::vector<int>> property_keys = {
    {'a'},
    {'('},
    {')'},
    {' '},
    {ENTER},
    {BACKSPACE},
    {0, DEL},
    {ctrl('T')},
    {ctrl('Y')},
    {ctrl('N')},
    {ctrl('Q'), 'y'},
    {ctrl('V')},
    {ctrl('K'), 'b'},
    {ctrl('K'), 'k'},
    {ctrl('K'), 'c'},
    {ctrl('K'), 'v'},
    {ctrl('K'), 'y'},
    {ctrl('K'), 't'},
    {ctrl('K'), 'h'},
    {ctrl('Q'), 'b'},
    {ctrl('Q'), 'k'},
    {0, UP},
    {0, DOWN},
    {0, LEFT},
    {0, RIGHT},
    {0, HOME},
    {0, END},
    {0, PGDN},
    {0, PGUP},
    {ctrl('F')},
    {ctrl('A')},
    {ctrl('U')},
    {ctrl('U')},
    {ctrl('Q'), 'u'},
    {0, F7},
    {0, F8},
    {ctrl('Q'), 'a', 'a', ENTER, 'b', '\n', ENTER},
};

// A seeded run of editing keys with undo and redo mixed in, over the sample
// and the odd files: after every key the list is whole; undoing every step
// gives the loaded bytes and redoing as many the bytes from before.
TEST(Hostile, RandomEditsUndoToTheLoadedBytesAndRedoBack) {
    std::vector<OddFile> files;
    // A million lines would make the check after every key the whole cost.
    for (OddFile& f : odd_files())
        if (std::string(f.what) != "a million empty lines") files.push_back(f);
    files.push_back({"the sample", read_file(TESSALY_SOURCE_DIR "/examples/sample.lsp")});
    for (const OddFile& f : files) {
        SCOPED_TRACE(f.what);
        reset();
        open_text(f.content);
        cur_store().history.limit = static_cast<std::size_t>(-1); // every step stays
        const std::string loaded = document_text();
        std::mt19937 rng(20240612);
        const int keys = f.content.size() >= (1u << 20) ? 25 : 1500;
        for (int step = 0; step < keys; step++) {
            for (int k : property_keys[rng() % property_keys.size()])
                console::push_keys({k});
            std::string fault;
            try {
                fault = run_checked_keys(0);
            } catch (const console::KeysExhausted&) {
            }
            ASSERT_EQ(fault, "") << "step " << step;
        }
        // Undo and redo refuse line-structure steps under the filters.
        cur_filters().hide_comments = cur_filters().hide_matched = 0;
        const std::string edited = document_text();
        int steps = 0;
        for (; history_can_undo(); steps++) {
            undo_command();
            ASSERT_EQ(list_fault(), "");
        }
        EXPECT_TRUE(document_text() == loaded) << "after undoing " << steps << " steps";
        EXPECT_EQ(cur_store().saved, 1);
        for (int i = 0; i < steps; i++)
            redo_command();
        EXPECT_TRUE(document_text() == edited);
        check_list();
    }
}

} // namespace
