// The document's operations on their own: edits within a line and across
// lines, what they report, and the allocation seam at each of their calls.
#include "store/document.h"

#include "store/block.h"
#include "store/history.h"
#include "store/kept_codes.h"
#include "store/lines.h"
#include "support/list_check.h"
#include "support/store_fixture.h"

#include <cstring>

#include <vector>

namespace {

class Document : public StoreFixture {
  protected:
    // Fills the empty document with the lines of text ('\n' between lines).
    void fill(const std::string& text) {
        std::size_t from = 0;
        for (;;) {
            std::size_t nl = text.find('\n', from);
            std::string piece = text.substr(from, nl == std::string::npos ? nl : nl - from);
            ASSERT_TRUE(append_line(own_store, piece.data(), static_cast<int32_t>(piece.size())));
            if (nl == std::string::npos) break;
            from = nl + 1;
        }
    }
    std::string text() {
        std::string s;
        for (const Line* l = line_at(own_store, 1); l != nullptr; l = next_line(own_store, l)) {
            if (l != line_at(own_store, 1)) s += '\n';
            s.append(line_text(own_store, l), static_cast<std::size_t>(line_len(own_store, l)));
        }
        return s;
    }
    // The lines walked from the last one back to line 1.
    int32_t lines_walked() {
        int32_t n = 0;
        for (const Line* l = line_at(own_store, own_store.line_count); l != nullptr;
             l = prev_line(own_store, l))
            n++;
        return n;
    }
    // Gives every line codes of its own: each byte of line n holds n.
    void give_codes() {
        unsigned char n = 1;
        for (Line* l = line_at(own_store, 1); l != nullptr; l = next_line(own_store, l), n++) {
            const auto size = static_cast<std::size_t>(line_len(own_store, l)) + 1;
            auto* block = static_cast<unsigned char*>(mem_alloc(size));
            ASSERT_NE(block, nullptr);
            std::memset(block, n, size - 1);
            block[size - 1] = 0;
            ASSERT_TRUE(kept_give(own_store, l, block));
        }
    }
    // The lines' own codes, '-' for a line that holds none, '|' between lines.
    std::string codes() {
        std::string s;
        for (const Line* l = line_at(own_store, 1); l != nullptr; l = next_line(own_store, l)) {
            const unsigned char* c = kept_codes(own_store, l);
            s += c == nullptr ? "-"
                              : std::string(reinterpret_cast<const char*>(c),
                                            static_cast<std::size_t>(line_len(own_store, l)) + 1);
            s += '|';
        }
        return s;
    }
    static DocPos at(int32_t number, int32_t index) { return DocPos{number, index}; }
};

struct EditCase {
    const char* name;
    const char* doc;
    int32_t number, index;
    std::size_t remove;
    std::string insert;
    std::string result;
    int32_t change_number; // the first changed line reported
};

const std::vector<EditCase> edit_cases = {
    {"insert in a line", "(ab)\ncd", 1, 2, 0, "xy", "(axyb)\ncd", 1},
    {"remove in a line", "(ab)\ncd", 1, 1, 2, "", "()\ncd", 1},
    {"replace in a line", "(ab)", 1, 1, 1, "xyz", "(xyzb)", 1},
    {"split at the start", "ab\ncd", 2, 0, 0, "\n", "ab\n\ncd", 2},
    {"split at the end of the last line", "ab", 1, 2, 0, "\n", "ab\n", 1},
    {"join", "ab\ncd\nef", 1, 2, 1, "", "abcd\nef", 1},
    {"join an empty line", "\ncd", 1, 0, 1, "", "cd", 1},
    {"remove across three lines", "ab\ncd\nef\ngh", 1, 1, 6, "", "af\ngh", 1},
    {"insert three lines in the middle", "abcd", 1, 2, 0, "1\n2\n3", "ab1\n2\n3cd", 1},
    {"insert whole lines at a start", "ab\ncd", 2, 0, 0, "x\ny\n", "ab\nx\ny\ncd", 2},
    {"replace lines by lines", "ab\ncd\nef", 1, 1, 4, "X\nY", "aX\nY\nef", 1},
    {"NUL and CR bytes pass", "ab", 1, 1, 0, std::string("\0\r", 2), std::string("a\0\rb", 4), 1},
    {"everything removed", "ab\ncd", 1, 0, 5, "", "", 1},
};

TEST_F(Document, EditTable) {
    for (const EditCase& c : edit_cases) {
        SCOPED_TRACE(c.name);
        clear_document(own_store);
        fill(c.doc);
        const int32_t before = own_store.line_count;
        doc_change_clear(own_store);
        ASSERT_EQ(doc_edit(own_store, own_block, at(c.number, c.index), c.remove, c.insert.data(),
                           c.insert.size()),
                  DOC_DONE);
        EXPECT_EQ(text(), c.result);
        EXPECT_EQ(own_store.line_count, lines_walked());
        EXPECT_EQ(next_line(own_store, line_at(own_store, own_store.line_count)), nullptr);
        EXPECT_EQ(line_at(own_store, own_store.line_count + 1), nullptr);
        EXPECT_EQ(own_store.change.number, c.change_number);
        EXPECT_EQ(own_store.change.added, own_store.line_count - before);
        EXPECT_EQ(own_store.change.structure, own_store.line_count != before ? 1 : 0);
    }
}

// Each allocation of each case fails in turn: the document is as it was;
// the first one the case does not reach is the run that completes. Lines
// holding codes of their own keep them on a failure and pass them on to
// every line the edit leaves.
TEST_F(Document, EveryFailedAllocationChangesNothing) {
    for (const bool own : {false, true})
        for (const EditCase& c : edit_cases) {
            SCOPED_TRACE(std::string(c.name) + (own ? ", with codes of their own" : ""));
            for (long n = 1; n < 50; n++) {
                clear_document(own_store);
                fill(c.doc);
                if (own) give_codes();
                const std::string before = text();
                const std::string codes_before = codes();
                alloc_reset();
                alloc_seam.fail_at = n;
                int r = doc_edit(own_store, own_block, at(c.number, c.index), c.remove,
                                 c.insert.data(), c.insert.size());
                const bool reached = alloc_seam.calls >= n;
                alloc_reset();
                if (!reached) {
                    EXPECT_EQ(r, DOC_DONE);
                    EXPECT_EQ(kept_count(own_store),
                              own ? static_cast<std::size_t>(own_store.line_count) : 0u);
                    break;
                }
                EXPECT_EQ(r, DOC_NO_MEMORY) << "allocation " << n;
                EXPECT_EQ(text(), before) << "allocation " << n;
                EXPECT_EQ(codes(), codes_before) << "allocation " << n;
                EXPECT_EQ(own_store.line_count, lines_walked());
            }
        }
}

// Codes of their own go with the bytes: the text before and after an edit
// keeps them, inserted bytes take plain codes, new lines between plain ones.
TEST_F(Document, OwnCodesFollowTheEdit) {
    fill("abc\nde");
    give_codes();
    ASSERT_EQ(doc_edit(own_store, own_block, at(1, 1), 4, "X\nY\nZ", 5), DOC_DONE);
    ASSERT_EQ(text(), "aX\nY\nZe");
    EXPECT_EQ(codes(), std::string("\1\0\0|\0\0|\0\2\0|", 11));
    clear_document(own_store);
    EXPECT_EQ(kept_count(own_store), 0u);
}

// After its first edit a line has room to spare: the edits that follow
// within it move its bytes and codes in place, in the blocks they have,
// until one outgrows the room; that one fails at each allocation without a
// change, and completes once memory is had.
TEST_F(Document, EditsWithinALineUseItsRoom) {
    fill("abc\nde");
    give_codes();
    ASSERT_EQ(doc_insert(own_store, own_block, at(1, 1), "X", 1, Codes::neighbour), DOC_DONE);
    const char* block = line_text(own_store, line_at(own_store, 1));
    const unsigned char* code_block = kept_codes(own_store, line_at(own_store, 1));
    ASSERT_EQ(doc_insert(own_store, own_block, at(1, 0), "YZ", 2, Codes::neighbour), DOC_DONE);
    ASSERT_EQ(doc_delete(own_store, own_block, at(1, 3), 2), DOC_DONE);
    ASSERT_EQ(doc_edit(own_store, own_block, at(1, 1), 1, "Q", 1, Codes::kept), DOC_DONE);
    ASSERT_EQ(doc_insert(own_store, own_block, at(1, 4), "W", 1, Codes::neighbour), DOC_DONE);
    EXPECT_EQ(line_text(own_store, line_at(own_store, 1)), block);
    EXPECT_EQ(kept_codes(own_store, line_at(own_store, 1)), code_block);
    EXPECT_EQ(text(), "YQacW\nde");
    EXPECT_EQ(codes(), std::string("\1\1\1\1\0\0|\2\2\0|", 11));
    EXPECT_EQ(testing_support::list_fault(), "");

    const std::string longer(64, 'L');
    for (long n = 1; n < 10; n++) {
        alloc_reset();
        alloc_seam.fail_at = n;
        const int r = doc_insert(own_store, own_block, at(1, 2), longer.data(), longer.size());
        const bool reached = alloc_seam.calls >= n;
        alloc_reset();
        if (!reached) {
            EXPECT_EQ(r, DOC_DONE);
            break;
        }
        EXPECT_EQ(r, DOC_NO_MEMORY) << "allocation " << n;
        EXPECT_EQ(text(), "YQacW\nde");
        EXPECT_EQ(codes(), std::string("\1\1\1\1\0\0|\2\2\0|", 11));
    }
    EXPECT_EQ(text(), "YQ" + longer + "acW\nde");
    EXPECT_EQ(testing_support::list_fault(), "");
}

// A file read in onto the end of the file's block: its whole lines keep
// their text there, beside the loaded lines (one of them long), the pieces
// at its ends join the line it goes into, and codes of their own stay
// plain for the lines between. Each allocation failing in turn changes
// nothing and gives the block's end back; undo and redo follow it.
TEST_F(Document, AFileReadInKeepsItsLinesInTheFilesBlock) {
    const std::string longer(70000, 'L');
    const std::string in = "x)\n(b)\n" + longer + "\n(c)\n(y";
    put(path("in.lsp"), in);
    put(path("doc.lsp"), "(a\nz)\n");
    const std::string after = "(ax)\n(b)\n" + longer + "\n(c)\n(y\nz)";
    for (const bool own : {false, true})
        for (long n = 1; n < 30; n++) {
            SCOPED_TRACE(std::string(own ? "with codes of their own, " : "") + "allocation " +
                         std::to_string(n));
            clear_document(own_store);
            ASSERT_EQ(load_file(own_store, own_block, path("doc.lsp")), 2);
            if (own) give_codes();
            const std::size_t loaded_size = own_store.file_block.size;
            alloc_reset();
            alloc_seam.fail_at = n;
            std::size_t from = 0, size = 0;
            ReadResult read = read_text_to_block(own_store, path("in.lsp"), from, size);
            const int r = read == ReadResult::ok
                              ? doc_insert_read(own_store, own_block, at(1, 2), from, size)
                              : DOC_NO_MEMORY;
            const bool reached = alloc_seam.calls >= n;
            alloc_reset();
            EXPECT_EQ(testing_support::list_fault(), "");
            if (reached) {
                EXPECT_EQ(r, DOC_NO_MEMORY);
                EXPECT_EQ(text(), "(a\nz)");
                EXPECT_EQ(own_store.file_block.size, loaded_size);
                continue;
            }
            ASSERT_EQ(r, DOC_DONE);
            EXPECT_EQ(text(), after);
            for (int32_t k = 2; k <= 4; k++)
                EXPECT_FALSE(line_at(own_store, k)->own) << "line " << k;
            EXPECT_EQ(line_len(own_store, line_at(own_store, 3)), 70000);
            EXPECT_EQ(kept_codes(own_store, line_at(own_store, 3)), nullptr);
            EXPECT_EQ(line_at(own_store, 3)->own_codes, own ? 1 : 0);
            DocPos where;
            ASSERT_EQ(history_undo(own_store, own_block, where), DOC_DONE);
            EXPECT_EQ(text(), "(a\nz)");
            ASSERT_EQ(history_redo(own_store, own_block, where), DOC_DONE);
            EXPECT_EQ(text(), after);
            EXPECT_EQ(testing_support::list_fault(), "");
            break;
        }
}

// Read in with fewer than two line ends, a file's bytes are copied into the
// line they go into, which may be the last line of the file's block: the
// block stays until they are.
TEST_F(Document, AFileOfALineOrTwoReadInIsCopied) {
    put(path("doc.lsp"), "(x)");
    for (const std::string in : {"abc", "a\nb", "a\nb\nc"}) {
        SCOPED_TRACE(in);
        clear_document(own_store);
        ASSERT_EQ(load_file(own_store, own_block, path("doc.lsp")), 1);
        put(path("in.lsp"), in);
        std::size_t from = 0, size = 0;
        ASSERT_EQ(read_text_to_block(own_store, path("in.lsp"), from, size), ReadResult::ok);
        ASSERT_EQ(doc_insert_read(own_store, own_block, at(1, 1), from, size), DOC_DONE);
        EXPECT_EQ(text(), "(" + in + "x)");
        EXPECT_EQ(testing_support::list_fault(), "");
    }
}

TEST_F(Document, ReadAdvanceAndDistanceAgree) {
    fill("ab\n\ncde");
    const DocPos from = at(1, 1);
    const DocPos end = doc_advance(own_store, from, 5);
    EXPECT_EQ(end.number, 3);
    EXPECT_EQ(end.index, 2);
    EXPECT_EQ(doc_distance(own_store, from, end), 5u);
    char out[5];
    ASSERT_TRUE(doc_read(own_store, from, 5, out));
    EXPECT_EQ(std::string(out, 5), "b\n\ncd");
    EXPECT_EQ(doc_advance(own_store, from, 8).number, 0);
    EXPECT_FALSE(doc_read(own_store, from, 8, out));
}

// The other lines move up with their text and their own codes.
TEST_F(Document, DeletingALineKeepsTheOthers) {
    fill("a\nb\nc");
    give_codes();
    EXPECT_EQ(doc_delete_line(own_store, own_block, 1), DOC_DONE);
    EXPECT_EQ(text(), "b\nc");
    EXPECT_EQ(codes(), std::string("\2\0|\3\0|", 6));
    EXPECT_EQ(doc_delete_line(own_store, own_block, 2), DOC_DONE); // the last line
    EXPECT_EQ(text(), "b");
    EXPECT_EQ(own_store.line_count, 1);
    EXPECT_EQ(codes(), std::string("\2\0|", 3));
    EXPECT_EQ(doc_delete_line(own_store, own_block, 1), DOC_REFUSED);
    EXPECT_EQ(doc_delete_line(own_store, own_block, 2), DOC_REFUSED);
}

} // namespace

namespace {

// An edit that would make a line longer than the limit, here 8 bytes.
struct TooLongCase {
    const char* name;
    const char* doc;
    int32_t number, index;
    std::size_t remove;
    const char* insert;
    int result;
};

} // namespace

// Each shape of edit is refused once a line would pass the longest a line
// can be, and changes nothing: not the text, not the history, not the block.
TEST_F(Document, AnEditThatMakesALineTooLongIsRefused) {
    const TooLongCase cases[] = {
        {"typing up to the limit", "abcdef", 1, 6, 0, "xy", DOC_DONE},
        {"typing past it", "abcdef", 1, 6, 0, "xyz", DOC_TOO_LONG},
        {"overwriting past it", "abcdefgh", 1, 7, 1, "xy", DOC_TOO_LONG},
        {"a join up to it", "abcde\nfgh", 1, 5, 1, "", DOC_DONE},
        {"a join past it", "abcde\nfghi", 1, 5, 1, "", DOC_TOO_LONG},
        {"a first piece past it", "abcdef", 1, 6, 0, "xyz\nq", DOC_TOO_LONG},
        {"a last piece past it", "abcdef", 1, 0, 0, "q\nxyz", DOC_TOO_LONG},
        {"a middle piece past it", "ab", 1, 1, 0, "\n123456789\n", DOC_TOO_LONG},
        {"a replacement across lines past it", "abcd\nef\nghijk", 1, 4, 4, "xyz", DOC_TOO_LONG},
    };
    for (const TooLongCase& c : cases) {
        SCOPED_TRACE(c.name);
        clear_document(own_store);
        history_clear(own_store);
        fill(c.doc);
        own_block.start = BlockMark{1, 1};
        own_block.end = BlockMark{own_store.line_count, 1};
        const std::size_t n = std::strlen(c.insert);
        EXPECT_EQ(doc_edit(own_store, own_block, at(c.number, c.index), c.remove, c.insert, n,
                           Codes::plain, 8),
                  c.result);
        if (c.result == DOC_DONE) continue;
        EXPECT_EQ(text(), c.doc);
        EXPECT_EQ(own_block.start.number, 1);
        EXPECT_EQ(own_block.end.number, own_store.line_count);
        DocPos where;
        EXPECT_EQ(history_undo(own_store, own_block, where), DOC_REFUSED) << "nothing to undo";
        EXPECT_EQ(testing_support::list_fault(), "");
    }
    clear_document(own_store);
    fill("abcde\nfghi");
    EXPECT_EQ(doc_join(own_store, own_block, 1, 8), DOC_TOO_LONG);
    EXPECT_EQ(doc_join(own_store, own_block, 1, 9), DOC_DONE);
    EXPECT_EQ(text(), "abcdefghi");
}

// A file read in whose lines would pass the limit is refused, and the
// block's end is given back.
TEST_F(Document, AFileReadInThatMakesALineTooLongIsRefused) {
    put(path("doc.lsp"), "abcdef");
    for (const std::string in :
         {"a\nb\nxyzxyz", "abcdef\nb\nc", "a\n123456789\nb", "xyzxyz\nq", "xyz"}) {
        SCOPED_TRACE(in);
        clear_document(own_store);
        ASSERT_EQ(load_file(own_store, own_block, path("doc.lsp")), 1);
        const std::size_t loaded_size = own_store.file_block.size;
        put(path("in.lsp"), in);
        std::size_t from = 0, size = 0;
        ASSERT_EQ(read_text_to_block(own_store, path("in.lsp"), from, size), ReadResult::ok);
        EXPECT_EQ(doc_insert_read(own_store, own_block, at(1, 3), from, size, 8), DOC_TOO_LONG);
        EXPECT_EQ(text(), "abcdef");
        EXPECT_EQ(own_store.file_block.size, loaded_size);
        EXPECT_EQ(testing_support::list_fault(), "");
    }
}
