#include "store/lines.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "store/alloc.h"
#include "store/document.h"
#include "store/history.h"
#include "store/kept_codes.h"
#include "support/codes.h"
#include "support/store_fixture.h"

using namespace std::string_literals;

namespace {

class LinesTest : public StoreFixture {
  protected:
    // The lines of the document as byte strings, walked from line 1; also
    // checks that the walk, the numbers and line_at agree both ways and that
    // each text ends in a NUL.
    std::vector<std::string> doc_lines() {
        std::vector<std::string> out;
        const Line* before = nullptr;
        int32_t n = 0;
        for (const Line* p = line_at(own_store, 1); p != nullptr;
             before = p, p = next_line(own_store, p)) {
            n++;
            EXPECT_EQ(line_number(own_store, p), n);
            EXPECT_EQ(line_at(own_store, n), p);
            EXPECT_EQ(prev_line(own_store, p), before);
            EXPECT_EQ(line_text(own_store, p)[line_len(own_store, p)], '\0');
            out.emplace_back(line_text(own_store, p),
                             static_cast<std::size_t>(line_len(own_store, p)));
        }
        EXPECT_EQ(line_at(own_store, n + 1), nullptr);
        return out;
    }

    // Appends lines "1", "2", ... n to the document.
    void make_numbered(int n) {
        for (int i = 1; i <= n; i++) {
            std::string s = std::to_string(i);
            ASSERT_TRUE(append_line(own_store, s.c_str(), static_cast<int32_t>(s.size())));
        }
        ASSERT_EQ(own_store.line_count, n);
    }

    // Loads the bytes as file f.lsp into the emptied document.
    int32_t load_bytes(const std::string& bytes, int32_t first_lines = 0) {
        clear_document(own_store);
        put(path("f.lsp"), bytes);
        return load_file(own_store, own_block, path("f.lsp"), first_lines);
    }
};

struct LoadCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
    int crlf;
};

TEST_F(LinesTest, LoadKeepsEveryByteAndCutsOnlyAtLineFeeds) {
    const std::vector<LoadCase> cases = {
        {"empty file", "", {""}, 0},
        {"one line", "abc\n", {"abc"}, 0},
        {"no final line end", "ab\ncd", {"ab", "cd"}, 0},
        {"blank lines", "\n\n", {"", ""}, 0},
        {"every break CR LF", "a\r\nb\r\n", {"a", "b"}, 1},
        {"CR LF, last line open", "a\r\nb", {"a", "b"}, 1},
        {"lone CR LF", "\r\n", {""}, 1},
        {"mixed breaks keep the CR", "a\r\nb\n", {"a\r", "b"}, 0},
        {"a bare line feed late keeps every CR",
         "a\r\nb\r\nc\r\nd\n",
         {"a\r", "b\r", "c\r", "d"},
         0},
        {"lone CR stays in the line", "abc\rdef\n", {"abc\rdef"}, 0},
        {"CR without any line feed", "abc\r", {"abc\r"}, 0},
        {"NUL bytes stay", "a\0b\n\0\n"s, {"a\0b"s, "\0"s}, 0},
    };
    // Loaded whole, and with only the first lines made before the rest: the
    // lines, the count and the line ends come out the same.
    for (const LoadCase& c : cases)
        for (int32_t first : {0, 1, 2}) {
            SCOPED_TRACE(c.what + " first "s + std::to_string(first));
            const int32_t n = load_bytes(c.bytes, first);
            EXPECT_EQ(n, static_cast<int32_t>(c.lines.size()));
            EXPECT_EQ(own_store.line_count, n);
            const std::size_t linked = doc_lines().size();
            EXPECT_EQ(linked,
                      first == 0 ? c.lines.size() : std::min(c.lines.size(), std::size_t(first)));
            EXPECT_EQ(load_waits(own_store), linked < c.lines.size());
            // Only a bare line feed after CR LF ones changes lines already
            // made: when it ends a line after them.
            int32_t bare = 0; // the line the first bare line feed ends (0: none)
            for (std::size_t i = 0, line = 1; i < c.bytes.size() && bare == 0; i++)
                if (c.bytes[i] == '\n') {
                    if (i == 0 || c.bytes[i - 1] != '\r') bare = static_cast<int32_t>(line);
                    line++;
                }
            const bool cr_back = first > 0 && bare > first;
            EXPECT_EQ(finish_load(own_store), cr_back ? 1 : 0);
            EXPECT_FALSE(load_waits(own_store));
            EXPECT_EQ(finish_load(own_store), 0) << "nothing waits any more";
            EXPECT_EQ(doc_lines(), c.lines);
            EXPECT_EQ(own_store.line_count, n);
            EXPECT_EQ(own_store.crlf_file, c.crlf);
            EXPECT_EQ(own_store.load_error, 0);
        }
}

TEST_F(LinesTest, LoadWantsAnEmptyDocument) {
    make_numbered(2);
    put(path("f.lsp"), "(a)\n");
    EXPECT_EQ(load_file(own_store, own_block, path("f.lsp")), 0);
    EXPECT_EQ(doc_lines(), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(own_store.line_count, 2);
}

TEST_F(LinesTest, MissingFileIsOneEmptyLine) {
    EXPECT_EQ(load_file(own_store, own_block, path("nothing-here.lsp")), 1);
    EXPECT_EQ(doc_lines(), std::vector<std::string>{""});
    EXPECT_EQ(own_store.line_count, 1);
    EXPECT_EQ(own_store.load_error, 0);
}

// Lengths of 65535 bytes and more are kept apart from the line's slot: each
// such line loads, reads, takes an edit and writes back whole, also when a
// bare line feed after CR LF ones gives its CR back (its length passing the
// limit then), and next to short lines.
TEST_F(LinesTest, LongLinesLoadWhole) {
    std::vector<std::string> lines;
    for (int32_t len : {65534, 65535, 65536, 100000, 3, 0, 200000}) {
        std::string line(static_cast<std::size_t>(len), 'x');
        if (len > 0) line[static_cast<std::size_t>(len) / 2] = '(';
        lines.push_back(line);
    }
    for (const std::string eol : {"\n", "\r\n"})
        for (const bool bare_end : {false, true})
            for (int32_t first : {0, 2}) {
                SCOPED_TRACE((eol == "\n" ? "LF" : "CR LF") + (bare_end ? ", bare end"s : ""s) +
                             " first " + std::to_string(first));
                std::string bytes;
                for (const std::string& l : lines)
                    bytes += l + eol;
                // A last line with a bare line feed: under CR LF every CR comes back.
                bytes += bare_end ? "end\n" : "end" + eol;
                ASSERT_EQ(load_bytes(bytes, first), static_cast<int32_t>(lines.size() + 1));
                finish_load(own_store);
                const bool cr_kept = eol == "\r\n" && bare_end;
                EXPECT_EQ(own_store.crlf_file, eol == "\r\n" && !bare_end ? 1 : 0);
                std::vector<std::string> want;
                for (const std::string& l : lines)
                    want.push_back(cr_kept ? l + "\r" : l);
                want.push_back("end");
                ASSERT_EQ(doc_lines(), want);
                ASSERT_EQ(write_file(own_store, path("out.lsp")), 0);
                EXPECT_EQ(get(path("out.lsp")), bytes);

                // An edit of one long line leaves the others as they were.
                ASSERT_EQ(doc_insert(own_store, own_block, DocPos{3, 65536}, "yz", 2), DOC_DONE);
                want[2].insert(65536, "yz");
                EXPECT_EQ(doc_lines(), want);
                EXPECT_EQ(line_len(own_store, line_at(own_store, 3)), 65538 + (cr_kept ? 1 : 0));
                history_clear(own_store);
            }
}

TEST_F(LinesTest, SpecialFilesAreReadErrors) {
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    // A FIFO without a writer must not hold the load up.
    // load_error names the cause: EISDIR, or -1 for no regular file.
    const std::pair<std::string, int> cases[] = {
        {dir, EISDIR}, {path("pipe"), -1}, {"/dev/null", -1}};
    for (const auto& [name, error] : cases) {
        SCOPED_TRACE(name);
        clear_document(own_store);
        EXPECT_EQ(load_file(own_store, own_block, name), 1);
        EXPECT_EQ(own_store.load_error, error);
        EXPECT_EQ(doc_lines(), std::vector<std::string>{""});
    }
}

TEST_F(LinesTest, UnreadableFileIsAReadError) {
    put(path("secret.lsp"), "(a)\n");
    ASSERT_EQ(chmod(path("secret.lsp").c_str(), 0), 0);
    int fd = open(path("secret.lsp").c_str(), O_RDONLY);
    if (fd >= 0) {
        close(fd);
        GTEST_SKIP() << "running with rights that read a file of mode 000 (root)";
    }
    EXPECT_EQ(load_file(own_store, own_block, path("secret.lsp")), 1);
    EXPECT_EQ(own_store.load_error, EACCES);
    EXPECT_EQ(doc_lines(), std::vector<std::string>{""});
}

TEST_F(LinesTest, LoadThenWriteGivesBackTheBytes) {
    struct Trip {
        std::string in, out;
    };
    const std::vector<Trip> trips = {
        {"", "\n"},
        {"\n", "\n"},
        {"(a)\n(b)\n", "(a)\n(b)\n"},
        {"(a)\n(b)", "(a)\n(b)\n"},
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\r\nb", "a\r\nb\r\n"},
        {"a\r\nb\n\r\n", "a\r\nb\n\r\n"},
        {"x\ry\r\n\r\n", "x\ry\r\n\r\n"},
        {"\0\0\n\0x\n"s, "\0\0\n\0x\n"s},
        {"tab\there\n\n\n", "tab\there\n\n\n"},
        {"\xff\xfe\x80 bytes\n", "\xff\xfe\x80 bytes\n"},
    };
    for (std::size_t i = 0; i < trips.size(); i++) {
        SCOPED_TRACE("row " + std::to_string(i));
        for (int32_t first : {0, 1}) {
            ASSERT_GT(load_bytes(trips[i].in, first), 0);
            finish_load(own_store);
            ASSERT_EQ(write_file(own_store, path("out.lsp")), 0);
            EXPECT_EQ(get(path("out.lsp")), trips[i].out);
        }
    }
}

TEST_F(LinesTest, WriteFailuresAreReported) {
    EXPECT_EQ(write_file(own_store, path("x.lsp")), -1) << "a document without lines";
    make_numbered(3);
    EXPECT_EQ(write_file(own_store, ""), -1);
    EXPECT_EQ(write_file(own_store, path("no-such-dir/x.lsp")), -1);
    // /dev/full takes the open and the buffered writes; the flush fails.
    if (access("/dev/full", W_OK) == 0) {
        EXPECT_EQ(write_file(own_store, "/dev/full"), -1);
    }
    EXPECT_EQ(write_file(own_store, path("ok.lsp")), 0);
    EXPECT_EQ(get(path("ok.lsp")), "1\n2\n3\n");
}

TEST_F(LinesTest, MemoryFailureAtAnyAllocationReleasesEverything) {
    put(path("small.lsp"), "(a)\n;; b\n\"c\"");
    std::string many; // lines enough for several kept states, and a long one
    for (int i = 0; i < 3000; i++)
        many += "(" + std::to_string(i) + ")\n";
    many += std::string(70000, 'y') + "\n";
    put(path("many.lsp"), many);
    for (const std::string& name : {path("small.lsp"), path("missing.lsp"), path("many.lsp")}) {
        SCOPED_TRACE(name);
        clear_document(own_store);
        const long live = alloc_seam.live;
        alloc_reset();
        ASSERT_GT(load_file(own_store, own_block, name), 0);
        const long needed = alloc_seam.calls;
        ASSERT_GT(needed, 0);
        // Releasing the document releases every block its load took.
        clear_document(own_store);
        EXPECT_EQ(alloc_seam.live, live);
        for (long k = 1; k <= needed; k++) {
            SCOPED_TRACE("failing allocation " + std::to_string(k));
            clear_document(own_store);
            alloc_reset();
            alloc_seam.fail_at = k;
            EXPECT_EQ(load_file(own_store, own_block, name), 0);
            EXPECT_EQ(line_at(own_store, 1), nullptr);
            EXPECT_EQ(own_store.line_count, 0);
            EXPECT_FALSE(load_waits(own_store));
            EXPECT_EQ(alloc_seam.live, live);
        }
        alloc_reset();
        // The document is empty: the next load works.
        EXPECT_GT(load_file(own_store, own_block, name), 0);
    }
}

// Lines appended one by one hold their bytes exactly and plain codes; a
// failed allocation leaves the document as it was; clearing the document
// gives back every block.
TEST_F(LinesTest, AppendAndClear) {
    const long live = alloc_seam.live;
    ASSERT_TRUE(append_line(own_store, "a\0b", 3));
    ASSERT_TRUE(append_line(own_store, "", 0));
    EXPECT_EQ(own_store.line_count, 2);
    EXPECT_EQ(std::string(line_text(own_store, line_at(own_store, 1)), 4), "a\0b\0"s);
    EXPECT_EQ(doc_lines(), (std::vector<std::string>{"a\0b"s, ""}));
    const Line* p = line_at(own_store, 1);
    const std::vector<unsigned char> codes = testing_support::codes_of(p);
    EXPECT_EQ(codes[0] + codes[1] + codes[2] + codes[3], 0);
    EXPECT_EQ(p->no_code, 0);
    EXPECT_EQ(p->moves, 0);
    EXPECT_EQ(p->marked, 0);
    ASSERT_NE(held_state(own_store, p), nullptr) << "a line of its own keeps a state";
    EXPECT_EQ(held_state(own_store, p)->kinds, 0u) << "never analysed";

    // Enough lines that the tables grow on the way; each allocation of each
    // append fails in turn before it is let through.
    std::vector<std::string> want = doc_lines();
    for (int i = 0; i < 1500; i++) {
        const std::string text = std::to_string(i);
        for (long k = 1;; k++) {
            const long blocks = alloc_seam.live;
            alloc_reset();
            alloc_seam.fail_at = k;
            const bool appended =
                append_line(own_store, text.data(), static_cast<int32_t>(text.size()));
            const bool reached = alloc_seam.calls >= k;
            alloc_reset();
            if (!reached) {
                ASSERT_TRUE(appended);
                want.push_back(text);
                break;
            }
            ASSERT_FALSE(appended) << "line " << i << " allocation " << k;
            ASSERT_EQ(own_store.line_count, static_cast<int32_t>(want.size()));
            ASSERT_EQ(alloc_seam.live, blocks) << "line " << i << " allocation " << k;
            if (k > 1) {
                ASSERT_EQ(doc_lines(), want) << "line " << i << " allocation " << k;
            }
            ASSERT_LT(k, 10) << "append_line never succeeded";
        }
    }
    EXPECT_EQ(doc_lines(), want);

    clear_document(own_store);
    EXPECT_EQ(own_store.line_count, 0);
    EXPECT_EQ(line_at(own_store, 1), nullptr);
    EXPECT_EQ(alloc_seam.live, live);
    put(path("f.lsp"), "(a)\n(b)\n");
    ASSERT_EQ(load_file(own_store, own_block, path("f.lsp")), 2);
    ASSERT_TRUE(append_line(own_store, "(c)", 3));
    EXPECT_EQ(doc_lines(), (std::vector<std::string>{"(a)", "(b)", "(c)"}));
    clear_document(own_store);
    EXPECT_EQ(own_store.file_block.data, nullptr);
    EXPECT_EQ(alloc_seam.live, live);
}

TEST_F(LinesTest, LineAtTakesOnlyNumbersOfLines) {
    make_numbered(4);
    EXPECT_EQ(line_at(own_store, 0), nullptr);
    EXPECT_EQ(line_at(own_store, -1), nullptr);
    EXPECT_EQ(line_at(own_store, 5), nullptr);
    EXPECT_EQ(prev_line(own_store, line_at(own_store, 1)), nullptr);
    EXPECT_EQ(next_line(own_store, line_at(own_store, 4)), nullptr);
    EXPECT_EQ(std::string(line_text(own_store, line_at(own_store, 4))), "4");
}

// Edits far apart move the gap of the line table back and forth, and an
// insertion of more lines than the table has room for grows it around the
// gap: after each, and after each undo, the lines walk the same both ways,
// their numbers agree, and they hold the text they should.
TEST_F(LinesTest, TheLinesStayInOrderAcrossTheGap) {
    std::string bytes;
    for (int i = 1; i <= 3000; i++)
        bytes += "(" + std::to_string(i) + ")\n";
    ASSERT_EQ(load_bytes(bytes), 3000);
    std::vector<std::string> model = doc_lines();
    std::vector<std::vector<std::string>> before; // the text before each step
    std::mt19937 rng(41);
    for (int step = 0; step < 60; step++) {
        SCOPED_TRACE("step " + std::to_string(step));
        const std::vector<std::string> prior = model;
        // Near the start and near the end in turn.
        const auto count = static_cast<int32_t>(model.size());
        int32_t n = step % 2 ? count - static_cast<int32_t>(rng() % 20)
                             : 1 + static_cast<int32_t>(rng() % 20);
        if (step % 5 == 2 && n == count) n--; // a join wants a line after
        const std::string line = model[static_cast<std::size_t>(n - 1)];
        const auto at = static_cast<int32_t>(rng() % (line.size() + 1));
        const std::string head = line.substr(0, static_cast<std::size_t>(at));
        const std::string rest = line.substr(static_cast<std::size_t>(at));
        const auto place = model.begin() + (n - 1);
        int r = DOC_DONE;
        switch (step % 5) {
        case 0: // new lines in the middle of a line
            r = doc_insert(own_store, own_block, DocPos{n, at}, "x\ny\n", 4);
            *place = head + "x";
            model.insert(model.begin() + n, {"y", rest});
            break;
        case 1:
            r = doc_delete_line(own_store, own_block, n);
            model.erase(place);
            break;
        case 2:
            r = doc_join(own_store, own_block, n);
            *place += model[static_cast<std::size_t>(n)];
            model.erase(model.begin() + n);
            break;
        case 3:
            r = doc_split(own_store, own_block, DocPos{n, at});
            *place = head;
            model.insert(model.begin() + n, rest);
            break;
        default: // text within the line
            r = doc_insert(own_store, own_block, DocPos{n, at}, "zz", 2);
            *place = head + "zz" + rest;
            break;
        }
        ASSERT_EQ(r, DOC_DONE);
        ASSERT_EQ(own_store.line_count, static_cast<int32_t>(model.size()));
        ASSERT_EQ(doc_lines(), model);
        history_close_step(own_store, own_block);
        before.push_back(prior);
    }
    // More lines at once than the table has spare slots, in the middle.
    before.push_back(model);
    const std::string lots(5000, '\n');
    ASSERT_EQ(doc_insert(own_store, own_block, DocPos{1500, 0}, lots.data(), lots.size()),
              DOC_DONE);
    model.insert(model.begin() + 1499, 5000, "");
    ASSERT_EQ(doc_lines(), model);
    history_close_step(own_store, own_block);
    // Back step by step to the file as loaded.
    while (!before.empty()) {
        SCOPED_TRACE("undo to step " + std::to_string(before.size() - 1));
        DocPos where;
        ASSERT_EQ(history_undo(own_store, own_block, where), DOC_DONE);
        ASSERT_EQ(doc_lines(), before.back());
        ASSERT_EQ(own_store.line_count, static_cast<int32_t>(before.back().size()));
        before.pop_back();
    }
    history_clear(own_store);
}

// A loaded line keeps the lexer's state every state_spacing lines, however
// the load was split; the lines between keep none (setting one there does
// nothing), and an edited line keeps one.
TEST_F(LinesTest, LoadedLinesKeepAStateEveryFewLines) {
    const int32_t count = 3 * state_spacing + 5;
    std::string bytes;
    for (int32_t i = 1; i <= count; i++)
        bytes += "(" + std::to_string(i) + ")\n";
    for (int32_t first : {0, 10, state_spacing, state_spacing + 1}) {
        SCOPED_TRACE("first " + std::to_string(first));
        ASSERT_EQ(load_bytes(bytes, first), count);
        finish_load(own_store);
        for (int32_t n = 1; n <= count; n++) {
            const bool held = (n - 1) % state_spacing == 0;
            ASSERT_EQ(held_state(own_store, line_at(own_store, n)) != nullptr, held)
                << "line " << n;
            if (held) {
                EXPECT_EQ(held_state(own_store, line_at(own_store, n))->kinds, 0u)
                    << "never analysed";
            }
        }
    }
    LexCarry state;
    state.depth = 3;
    state.kinds = 1;
    set_held_state(own_store, line_at(own_store, 2), state);
    EXPECT_EQ(held_state(own_store, line_at(own_store, 2)), nullptr);
    set_held_state(own_store, line_at(own_store, state_spacing + 1), state);
    EXPECT_EQ(*held_state(own_store, line_at(own_store, state_spacing + 1)), state);

    ASSERT_EQ(doc_insert(own_store, own_block, DocPos{5, 0}, "x", 1), DOC_DONE);
    ASSERT_NE(held_state(own_store, line_at(own_store, 5)), nullptr);
    EXPECT_EQ(held_state(own_store, line_at(own_store, 4)), nullptr);
    EXPECT_EQ(held_state(own_store, line_at(own_store, 6)), nullptr);
    EXPECT_EQ(*held_state(own_store, line_at(own_store, state_spacing + 1)), state)
        << "untouched by the edit";
    history_clear(own_store);
}

// A loaded line made to keep a state takes a copy of its text (its
// neighbours stay in the file's block), keeps its own codes, and on a
// failed allocation is left exactly as it was.
TEST_F(LinesTest, HoldStateOnALoadedLine) {
    ASSERT_EQ(load_bytes("(a)\r\n(b c)\r\n(d)\r\n"), 3);
    const std::vector<std::string> loaded = doc_lines();
    LexCarry state;
    state.depth = 2;
    state.kinds = 5;
    state.mode = 1;
    ASSERT_EQ(held_state(own_store, line_at(own_store, 2)), nullptr);
    auto* block = static_cast<unsigned char*>(mem_alloc(6));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "\1\2\3\4\5\0", 6);
    ASSERT_TRUE(kept_give(own_store, line_at(own_store, 2), block));
    const uint64_t key = line_key(line_at(own_store, 2));

    alloc_reset();
    for (long k = 1;; k++) {
        SCOPED_TRACE("failing allocation " + std::to_string(k));
        alloc_seam.fail_at = k;
        const bool held = hold_state(own_store, line_at(own_store, 2), state);
        const bool reached = alloc_seam.calls >= k;
        alloc_reset();
        if (!reached) {
            ASSERT_TRUE(held);
            break;
        }
        ASSERT_FALSE(held);
        EXPECT_EQ(held_state(own_store, line_at(own_store, 2)), nullptr);
        EXPECT_EQ(line_key(line_at(own_store, 2)), key);
        EXPECT_EQ(line_at(own_store, 2)->own, 0);
        EXPECT_EQ(doc_lines(), loaded);
        ASSERT_NE(kept_codes(own_store, line_at(own_store, 2)), nullptr);
        ASSERT_LT(k, 10) << "hold_state never succeeded";
    }
    ASSERT_NE(held_state(own_store, line_at(own_store, 2)), nullptr);
    EXPECT_EQ(*held_state(own_store, line_at(own_store, 2)), state);
    EXPECT_EQ(line_at(own_store, 2)->own, 1);
    EXPECT_EQ(line_at(own_store, 1)->own + line_at(own_store, 3)->own, 0);
    EXPECT_EQ(doc_lines(), loaded);
    ASSERT_NE(kept_codes(own_store, line_at(own_store, 2)), nullptr)
        << "the codes follow the line to its own block";
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(kept_codes(own_store, line_at(own_store, 2))), 6),
        "\1\2\3\4\5\0"s);
    // Held again: the state is replaced, nothing else changes.
    state.depth = 7;
    const long live = alloc_seam.live;
    ASSERT_TRUE(hold_state(own_store, line_at(own_store, 2), state));
    EXPECT_EQ(held_state(own_store, line_at(own_store, 2))->depth, 7);
    EXPECT_EQ(alloc_seam.live, live);
    ASSERT_EQ(write_file(own_store, path("out.lsp")), 0);
    EXPECT_EQ(get(path("out.lsp")), "(a)\r\n(b c)\r\n(d)\r\n");
}

// A loaded line's text lies in the file's block until an edit gives the line
// blocks of its own; its neighbours stay where they are, and undo and saving
// see every byte.
TEST_F(LinesTest, AnEditedLineGetsItsOwnBlocksWhileItsNeighboursStayInTheFile) {
    struct Case {
        const char* what;
        std::string bytes, edited;
    };
    const std::vector<Case> cases = {
        {"line feeds, last line open", "(a)\n(b)\n(c)", "(a)\n(xb)\n(c)\n"},
        {"CR LF", "(a)\r\n(b)\r\n(c)\r\n", "(a)\r\n(xb)\r\n(c)\r\n"},
        {"NUL bytes", "\0\n\0b\n\0\n"s, "\0\n\0xb\n\0\n"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(load_bytes(c.bytes), 3);
        const std::vector<std::string> loaded = doc_lines();
        ASSERT_EQ(line_at(own_store, 1)->own + line_at(own_store, 2)->own +
                      line_at(own_store, 3)->own,
                  0);
        ASSERT_EQ(doc_insert(own_store, own_block, DocPos{2, 1}, "x", 1), DOC_DONE);
        EXPECT_EQ(line_at(own_store, 2)->own, 1);
        EXPECT_EQ(line_at(own_store, 1)->own + line_at(own_store, 3)->own, 0);
        ASSERT_EQ(write_file(own_store, path("out.lsp")), 0);
        EXPECT_EQ(get(path("out.lsp")), c.edited);

        DocPos where;
        ASSERT_EQ(history_undo(own_store, own_block, where), DOC_DONE);
        EXPECT_EQ(doc_lines(), loaded);
        // Everything removed: the file's block goes with its last line, and
        // undo brings every line back.
        const std::size_t all = doc_distance(own_store, DocPos{1, 0},
                                             DocPos{3, line_len(own_store, line_at(own_store, 3))});
        ASSERT_EQ(doc_delete(own_store, own_block, DocPos{1, 0}, all), DOC_DONE);
        EXPECT_EQ(own_store.file_block.data, nullptr);
        ASSERT_EQ(history_undo(own_store, own_block, where), DOC_DONE);
        EXPECT_EQ(doc_lines(), loaded);
        history_clear(own_store);
    }
}

// A file of 4 GiB or more does not fit the table's offsets: the load fails
// as when memory runs out, without reading it, and the document stays empty.
// Files past the document's limits, made sparse so they take no disk: each
// is refused before anything of it is read, and the document is one empty
// line. A hole of exactly the longest line still fits.
TEST_F(LinesTest, FilesPastTheLimitsAreRefusedUnread) {
    struct Case {
        const char* name;
        off_t size; // the file is "(a)\n", a hole, then `tail` at the end
        const char* tail;
        ReadResult fits;
        int load_error;
    };
    const off_t longest = longest_line;
    const Case cases[] = {
        {"four gibibytes", off_t{1} << 32, "", ReadResult::too_big, load_too_big},
        {"a line one byte too long", 4 + longest + 1, "", ReadResult::line_too_long, load_too_long},
        {"a too long line before a short one", 4 + longest + 1 + 4, "\n(b)",
         ReadResult::line_too_long, load_too_long},
        {"a line of the longest length", 4 + longest + 4, "\n(b)", ReadResult::ok, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = path("big.lsp");
        put(name, "(a)\n");
        if (truncate(name.c_str(), c.size - static_cast<off_t>(std::strlen(c.tail))) != 0)
            GTEST_SKIP() << "the file system takes no file this large: " << std::strerror(errno);
        {
            std::ofstream out(name, std::ios::binary | std::ios::app);
            out << c.tail;
        }
        EXPECT_EQ(fits_document(name), c.fits);
        if (c.fits == ReadResult::ok) continue; // loading it would take its bytes into memory
        clear_document(own_store);
        const long calls = alloc_seam.calls;
        EXPECT_EQ(load_file(own_store, own_block, name), 1);
        EXPECT_LE(alloc_seam.calls - calls, 3) << "only the empty line is allocated";
        EXPECT_EQ(own_store.load_error, c.load_error);
        EXPECT_EQ(doc_lines(), std::vector<std::string>{""});
        FileBytes fb;
        if (c.fits == ReadResult::line_too_long) {
            EXPECT_EQ(read_text(name, fb), ReadResult::line_too_long);
            EXPECT_EQ(fb.data, nullptr);
        }
        std::size_t from = 0, n = 0;
        EXPECT_EQ(read_text_to_block(own_store, name, from, n), c.fits);
        EXPECT_EQ(doc_lines(), std::vector<std::string>{""});
        std::remove(name.c_str());
    }
}

TEST_F(LinesTest, TheFileChangedOnDiskAfterTheLoadChangesNothing) {
    put(path("f.lsp"), "(a)\n(b)\n");
    ASSERT_EQ(load_file(own_store, own_block, path("f.lsp")), 2);
    ASSERT_EQ(truncate(path("f.lsp").c_str(), 0), 0);
    EXPECT_EQ(doc_lines(), (std::vector<std::string>{"(a)", "(b)"}));
    put(path("f.lsp"), "(something else entirely)\n");
    EXPECT_EQ(doc_lines(), (std::vector<std::string>{"(a)", "(b)"}));
    ASSERT_EQ(write_file(own_store, path("f.lsp")), 0);
    EXPECT_EQ(get(path("f.lsp")), "(a)\n(b)\n");
}

TEST(BackupName, CutsTheBaseNameAtItsFirstDot) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"test.lsp", "test.bak"},
        {"notes", "notes.bak"},
        {"a.b.lsp", "a.bak"},
        {"src/test.lsp", "src/test.bak"},
        {"dir.x/notes", "dir.x/notes.bak"},
        {"/a.d/b.c/x.y.z", "/a.d/b.c/x.bak"},
        {"x.bak", "x.bak"},
    };
    for (const auto& [name, want] : rows)
        EXPECT_EQ(backup_name(name), want) << name;
    // The dialects' backup keeps the whole name.
    EXPECT_EQ(backup_name("src/mylib.asd", true), "src/mylib.asd~");
}

TEST_F(LinesTest, FileExists) {
    put(path("here.lsp"), "x");
    EXPECT_NE(file_exists(path("here.lsp")), 0);
    EXPECT_EQ(file_exists(path("gone.lsp")), 0);
    EXPECT_EQ(file_exists(""), 0);
}

} // namespace
