// The document's operations: the only code that changes the text of the
// lines or their order once a file is loaded.
//
// The text is seen as one run of bytes in which the end of each line but the
// last counts as one '\n'. Every operation removes some bytes at a position
// and puts others there; inserted '\n' bytes break lines and removed ones join
// them. An operation either completes or changes nothing: everything it needs
// is allocated (through mem_alloc) before the first line is touched.
#pragma once

#include <cstddef>
#include <cstdint>

#include "store/lines.h"

struct Line;

// Results of the operations.
constexpr int DOC_DONE = 0;
constexpr int DOC_REFUSED = -1;   // bad position or range; nothing changed
constexpr int DOC_NO_MEMORY = -2; // an allocation failed; nothing changed
constexpr int DOC_TOO_LONG = -3;  // a line would pass the longest a line can be; nothing changed

// A place in the document: a line number and a byte index within the line
// (0 .. its length). Number 0: no place.
struct DocPos {
    int32_t number = 0;
    int32_t index = 0;
};

// How inserted bytes get their attribute codes in a line that keeps its own
// (provisional until the next whole analysis).
enum class Codes {
    plain,     // ATTR_PLAIN
    neighbour, // the code of the byte to the left; at index 0 of the byte pushed right
    kept,      // the codes of the bytes they replace, ATTR_PLAIN beyond them
};

// Forgets what the operations changed (DocStore::change).
void doc_change_clear(DocStore& d);

// Removes `remove` bytes from `at` on (line ends counted as one byte each)
// and inserts the n bytes of `text` there. DOC_DONE, DOC_REFUSED when the
// position or the range lies outside the document, DOC_NO_MEMORY, or
// DOC_TOO_LONG when a line would be longer than `longest` bytes (a smaller
// limit than the document's own is for tests).
int doc_edit(DocStore& d, Block& block, DocPos at, std::size_t remove, const char* text,
             std::size_t n, Codes codes = Codes::plain, int32_t longest = longest_line);

// The usual shapes of doc_edit.
int doc_insert(DocStore& d, Block& block, DocPos at, const char* bytes, std::size_t n,
               Codes codes = Codes::plain);
int doc_delete(DocStore& d, Block& block, DocPos at, std::size_t n);
// Inserts at `at` the n bytes that read_text_to_block put at offset `from`
// of file_block (store/doc_store.h): the whole lines among them keep their text
// there, as loaded lines do, so they cost no copy and no block each. When
// they make no such line, or the insertion fails, the block's end is given
// back.
int doc_insert_read(DocStore& d, Block& block, DocPos at, std::size_t from, std::size_t n,
                    int32_t longest = longest_line);
// Splits the line at the position; the new next line holds the rest (maybe nothing).
int doc_split(DocStore& d, Block& block, DocPos at);
// Appends the next line to line `number`; refused on the last line.
int doc_join(DocStore& d, Block& block, int32_t number, int32_t longest = longest_line);
// Removes the line with its line end; refused when it is the only line.
int doc_delete_line(DocStore& d, Block& block, int32_t number);

// The number of bytes from `from` up to `to` (to not before from), line ends
// counted as one byte each.
std::size_t doc_distance(const DocStore& d, DocPos from, DocPos to);
// Copies n bytes from `at` on into out (which holds at least n bytes);
// false (nothing copied) when the range passes the end of the document.
bool doc_read(const DocStore& d, DocPos at, std::size_t n, char* out);
// The position n bytes after `at`, walking the lines; number 0 when that
// lies past the end of the document.
DocPos doc_advance(const DocStore& d, DocPos at, std::size_t n);

// For callers not yet handed the document: the same on the current one.
inline void doc_change_clear() {
    doc_change_clear(cur_store());
}
inline int doc_edit(DocPos at, std::size_t remove, const char* text, std::size_t n,
                    Codes codes = Codes::plain, int32_t longest = longest_line) {
    return doc_edit(cur_store(), cur_block(), at, remove, text, n, codes, longest);
}
inline int doc_insert(DocPos at, const char* bytes, std::size_t n, Codes codes = Codes::plain) {
    return doc_insert(cur_store(), cur_block(), at, bytes, n, codes);
}
inline int doc_delete(DocPos at, std::size_t n) {
    return doc_delete(cur_store(), cur_block(), at, n);
}
inline int doc_insert_read(DocPos at, std::size_t from, std::size_t n,
                           int32_t longest = longest_line) {
    return doc_insert_read(cur_store(), cur_block(), at, from, n, longest);
}
inline int doc_split(DocPos at) {
    return doc_split(cur_store(), cur_block(), at);
}
inline int doc_join(int32_t number, int32_t longest = longest_line) {
    return doc_join(cur_store(), cur_block(), number, longest);
}
inline int doc_delete_line(int32_t number) {
    return doc_delete_line(cur_store(), cur_block(), number);
}
inline std::size_t doc_distance(DocPos from, DocPos to) {
    return doc_distance(cur_store(), from, to);
}
inline bool doc_read(DocPos at, std::size_t n, char* out) {
    return doc_read(cur_store(), at, n, out);
}
inline DocPos doc_advance(DocPos at, std::size_t n) {
    return doc_advance(cur_store(), at, n);
}
