#include "store/lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "store/alloc.h"
#include "store/document.h"
#include "store/history.h"
#include "support/codes.h"
#include "support/store_fixture.h"

using namespace std::string_literals;

namespace {

class LinesTest : public StoreFixture {
  protected:
    // The lines of the document as byte strings; also checks each record's shape.
    static std::vector<std::string> doc_lines() {
        std::vector<std::string> out;
        for (Line* p = line_head->next; p != nullptr; p = p->next) {
            EXPECT_EQ(p->text[p->len], '\0');
            out.emplace_back(p->text, static_cast<std::size_t>(p->len));
        }
        return out;
    }

    void empty_document() {
        free_lines(line_head->next);
        line_tail = line_head;
    }

    // Appends lines "1", "2", ... n to the document.
    void make_numbered(int n) {
        for (int i = 1; i <= n; i++) {
            std::string s = std::to_string(i);
            ASSERT_EQ(link_after(line_tail, make_line(s.c_str(), static_cast<int32_t>(s.size()))),
                      0);
        }
        line_count = n;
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
        {"lone CR stays in the line", "abc\rdef\n", {"abc\rdef"}, 0},
        {"CR without any line feed", "abc\r", {"abc\r"}, 0},
        {"NUL bytes stay", "a\0b\n\0\n"s, {"a\0b"s, "\0"s}, 0},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        empty_document();
        put(path("f.lsp"), c.bytes);
        int32_t n = load_file(path("f.lsp"), line_head);
        EXPECT_EQ(n, static_cast<int32_t>(c.lines.size()));
        EXPECT_EQ(doc_lines(), c.lines);
        EXPECT_EQ(crlf_file, c.crlf);
        EXPECT_EQ(load_error, 0);
        EXPECT_EQ(line_tail->next, nullptr);
        EXPECT_EQ(first_line, line_head->next);
        EXPECT_EQ(line_head->next->prev, line_head);
    }
}

TEST_F(LinesTest, MissingFileIsOneEmptyLine) {
    EXPECT_EQ(load_file(path("nothing-here.lsp"), line_head), 1);
    EXPECT_EQ(doc_lines(), std::vector<std::string>{""});
    EXPECT_EQ(load_error, 0);
    EXPECT_EQ(line_tail, line_head->next);
}

TEST_F(LinesTest, LongLineLoadsWhole) {
    std::string line(100000, 'x');
    line[50000] = '(';
    put(path("long.lsp"), line + "\nend\n");
    EXPECT_EQ(load_file(path("long.lsp"), line_head), 2);
    EXPECT_EQ(doc_lines(), (std::vector<std::string>{line, "end"}));
}

TEST_F(LinesTest, SpecialFilesAreReadErrors) {
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    // A FIFO without a writer must not hold the load up.
    for (const std::string& name : {dir, path("pipe"), std::string("/dev/null")}) {
        SCOPED_TRACE(name);
        empty_document();
        EXPECT_EQ(load_file(name, line_head), 1);
        EXPECT_EQ(load_error, 1);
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
    EXPECT_EQ(load_file(path("secret.lsp"), line_head), 1);
    EXPECT_EQ(load_error, 1);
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
        empty_document();
        put(path("in.lsp"), trips[i].in);
        ASSERT_GT(load_file(path("in.lsp"), line_head), 0);
        ASSERT_EQ(write_file(path("out.lsp"), line_head), 0);
        EXPECT_EQ(get(path("out.lsp")), trips[i].out);
    }
}

TEST_F(LinesTest, WriteFailuresAreReported) {
    make_numbered(3);
    EXPECT_EQ(write_file("", line_head), -1);
    EXPECT_EQ(write_file(path("x.lsp"), nullptr), -1);
    EXPECT_EQ(write_file(path("no-such-dir/x.lsp"), line_head), -1);
    // /dev/full takes the open and the buffered writes; the flush fails.
    if (access("/dev/full", W_OK) == 0) {
        EXPECT_EQ(write_file("/dev/full", line_head), -1);
    }
    EXPECT_EQ(write_file(path("ok.lsp"), line_head), 0);
    EXPECT_EQ(get(path("ok.lsp")), "1\n2\n3\n");
}

TEST_F(LinesTest, WriteSkipsRecordsWithoutText) {
    make_numbered(2);
    Line* bare = new_line_rec();
    link_after(line_head->next, bare);
    EXPECT_EQ(write_file(path("out.lsp"), line_head), 0);
    EXPECT_EQ(get(path("out.lsp")), "1\n2\n");
}

TEST_F(LinesTest, MemoryFailureAtAnyAllocationReleasesEverything) {
    put(path("small.lsp"), "(a)\n;; b\n\"c\"");
    std::string many; // lines enough for several slabs of records
    for (int i = 0; i < 3000; i++)
        many += "(" + std::to_string(i) + ")\n";
    put(path("many.lsp"), many);
    for (const std::string& name : {path("small.lsp"), path("missing.lsp"), path("many.lsp")}) {
        SCOPED_TRACE(name);
        empty_document();
        const long live = alloc_live;
        alloc_reset();
        ASSERT_GT(load_file(name, line_head), 0);
        const long needed = alloc_calls;
        ASSERT_GT(needed, 0);
        // Releasing the document releases every block its load took.
        empty_document();
        EXPECT_EQ(alloc_live, live);
        for (long k = 1; k <= needed; k++) {
            SCOPED_TRACE("failing allocation " + std::to_string(k));
            empty_document();
            alloc_reset();
            alloc_fail_at = k;
            EXPECT_EQ(load_file(name, line_head), 0);
            EXPECT_EQ(line_head->next, nullptr);
            EXPECT_EQ(line_tail, line_head);
            EXPECT_EQ(alloc_live, live);
        }
        alloc_reset();
    }
}

TEST_F(LinesTest, RecordsComeFromSlabsThatGoWithTheirLastRecord) {
    const long live = alloc_live;
    std::vector<Line*> made;
    alloc_fail_at = alloc_calls + 1; // no further slab can be had
    for (Line* r; (r = new_line_rec()) != nullptr;)
        made.push_back(r);
    alloc_reset();
    ASSERT_FALSE(made.empty()) << "the sentinel's slab holds more records";
    EXPECT_EQ(alloc_live, live);
    Line* more = new_line_rec();
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(alloc_live, live + 1);
    EXPECT_EQ(free_line(more), 0);
    EXPECT_EQ(alloc_live, live);
    // A released record is the next one handed out, zeroed.
    Line* last = made.back();
    last->len = 7;
    free_line(last);
    made.back() = new_line_rec();
    EXPECT_EQ(made.back(), last);
    EXPECT_EQ(last->len, 0);
    EXPECT_EQ(alloc_live, live);
    for (Line* r : made)
        free_line(r);
    EXPECT_EQ(alloc_live, live);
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
        empty_document();
        put(path("f.lsp"), c.bytes);
        line_count = load_file(path("f.lsp"), line_head);
        ASSERT_EQ(line_count, 3);
        const std::vector<std::string> loaded = doc_lines();
        Line* one = line_head->next;
        Line* two = one->next;
        Line* three = two->next;
        ASSERT_EQ(one->in_file + two->in_file + three->in_file, 3);
        ASSERT_EQ(doc_insert(DocPos{two, 2, 1}, "x", 1), DOC_DONE);
        EXPECT_EQ(two->in_file, 0);
        EXPECT_EQ(one->in_file + three->in_file, 2);
        ASSERT_EQ(write_file(path("out.lsp"), line_head), 0);
        EXPECT_EQ(get(path("out.lsp")), c.edited);

        DocPos where;
        ASSERT_EQ(history_undo(DocPos{one, 1, 0}, where), DOC_DONE);
        EXPECT_EQ(doc_lines(), loaded);
        // Everything removed: the file's block goes with its last line, and
        // undo brings every line back.
        const std::size_t all =
            doc_distance(DocPos{one, 1, 0}, DocPos{line_tail, 3, line_tail->len});
        ASSERT_EQ(doc_delete(DocPos{one, 1, 0}, all), DOC_DONE);
        EXPECT_EQ(file_block.data, nullptr);
        ASSERT_EQ(history_undo(DocPos{line_head->next, 1, 0}, where), DOC_DONE);
        EXPECT_EQ(doc_lines(), loaded);
        history_reset();
    }
}

TEST_F(LinesTest, TheFileChangedOnDiskAfterTheLoadChangesNothing) {
    put(path("f.lsp"), "(a)\n(b)\n");
    line_count = load_file(path("f.lsp"), line_head);
    ASSERT_EQ(truncate(path("f.lsp").c_str(), 0), 0);
    EXPECT_EQ(doc_lines(), (std::vector<std::string>{"(a)", "(b)"}));
    put(path("f.lsp"), "(something else entirely)\n");
    EXPECT_EQ(doc_lines(), (std::vector<std::string>{"(a)", "(b)"}));
    ASSERT_EQ(write_file(path("f.lsp"), line_head), 0);
    EXPECT_EQ(get(path("f.lsp")), "(a)\n(b)\n");
}

TEST_F(LinesTest, LinkAndUnlinkKeepTheTail) {
    make_numbered(3);
    Line* last = line_tail;
    EXPECT_EQ(doc_lines(), (std::vector<std::string>{"1", "2", "3"}));

    Line* four = make_line("4", 1);
    ASSERT_EQ(link_after(last, four), 0);
    EXPECT_EQ(line_tail, four);
    EXPECT_EQ(four->prev, last);

    Line* mid = make_line("m", 1);
    ASSERT_EQ(link_after(line_head->next, mid), 0);
    EXPECT_EQ(line_tail, four);
    EXPECT_EQ(mid->next->prev, mid);
    EXPECT_EQ(doc_lines(), (std::vector<std::string>{"1", "m", "2", "3", "4"}));

    EXPECT_EQ(unlink_line(four), 0);
    EXPECT_EQ(line_tail, last);
    EXPECT_EQ(last->next, nullptr);
    EXPECT_EQ(four->prev, nullptr);
    free_line(four);

    EXPECT_EQ(free_line(mid), 0);
    EXPECT_EQ(doc_lines(), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(link_after(nullptr, mid = make_line("x", 1)), -1);
    free_line(mid);
    EXPECT_EQ(free_line(nullptr), -1);
    EXPECT_EQ(free_lines(nullptr), -1);

    // Releasing from line 2 on leaves line 1 as the end of the list.
    EXPECT_EQ(free_lines(line_head->next->next), 0);
    EXPECT_EQ(line_tail, line_head->next);
    EXPECT_EQ(line_tail->next, nullptr);
}

TEST_F(LinesTest, NthLine) {
    make_numbered(4);
    EXPECT_EQ(nth_line(0), line_head);
    EXPECT_EQ(nth_line(1), line_head->next);
    EXPECT_EQ(nth_line(4), line_tail);
    EXPECT_EQ(nth_line(5), nullptr);
    EXPECT_EQ(nth_line(-1), nullptr);
}

TEST_F(LinesTest, MakeLineIsExact) {
    Line* p = make_line("a\0b", 3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->len, 3);
    EXPECT_EQ(std::string(p->text, 4), "a\0b\0"s);
    const std::vector<unsigned char> codes = testing_support::codes_of(p);
    EXPECT_EQ(codes[0] + codes[1] + codes[2] + codes[3], 0);
    EXPECT_EQ(p->no_code, 0);
    EXPECT_EQ(p->depth_drop, 0);
    free_line(p);
    // The record comes from the slab in use, so the first allocation is the
    // text block.
    alloc_reset();
    const long live = alloc_live;
    alloc_fail_at = 1;
    EXPECT_EQ(make_line("x", 1), nullptr);
    EXPECT_EQ(alloc_live, live);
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
}

TEST_F(LinesTest, FileExists) {
    put(path("here.lsp"), "x");
    EXPECT_NE(file_exists(path("here.lsp")), 0);
    EXPECT_EQ(file_exists(path("gone.lsp")), 0);
    EXPECT_EQ(file_exists(""), 0);
}

} // namespace
