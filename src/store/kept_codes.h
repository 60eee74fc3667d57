// Attribute codes that some lines hold of their own. Most lines hold none:
// their codes are made from their text and lex_start whenever they are
// drawn. Where the codes shown must outlast a change of the text or of the
// state (the classic syntax keeps them until the next whole analysis), the
// line keeps a block of len + 1 codes here; Line::own_codes says it has one.
// Keyed by line_key, so they follow the line through moves of the table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "store/doc_store.h"

struct Line;
struct KeptTable;

// The line's own codes, or null when it holds none. A line flagged as
// holding codes of its own without a block shows plain codes throughout
// (see kept_plain).
unsigned char* kept_codes(const DocStore& d, const Line* line);
// Makes room for `more` lines more to take blocks without allocating; false
// when memory ran out.
bool kept_reserve(DocStore& d, std::size_t more);
// Gives the line `block` (from mem_alloc, len + 1 codes, or room + 1 when
// room is more than len) as its own codes, releasing any it held. False,
// with the block released and the line as it was, when the room for it
// could not be made (never after kept_reserve).
bool kept_give(DocStore& d, Line* line, unsigned char* block, std::size_t room = 0);
// The codes the line's own block has room for (0 when it holds none): an
// edit of the line may change them in place up to that many.
std::size_t kept_room(const DocStore& d, const Line* line);
// Releases the line's own codes, if any.
void kept_drop(DocStore& d, Line* line);
// The line shows plain codes of its own, all of them, until its codes are
// dropped: kept without a block, so that many lines put in at once cost
// nothing for them.
void kept_plain(DocStore& d, Line* line);
// The line's key changed from old_key (it took a block of its own): its own
// codes, if any, follow it.
void kept_move(DocStore& d, uint64_t old_key, const Line* line);
// Every line gives up its own codes (a whole analysis made fresh ones).
void kept_drop_all(DocStore& d);
// How many lines hold codes of their own.
std::size_t kept_count(const DocStore& d);
// Releases every block of the table, and the table (the lines may be gone
// already).
void kept_release(KeptTable& k);

// For callers not yet handed the document: the same on the current one.
inline unsigned char* kept_codes(const Line* line) {
    return kept_codes(cur_store(), line);
}
inline bool kept_reserve(std::size_t more) {
    return kept_reserve(cur_store(), more);
}
inline bool kept_give(Line* line, unsigned char* block, std::size_t room = 0) {
    return kept_give(cur_store(), line, block, room);
}
inline std::size_t kept_room(const Line* line) {
    return kept_room(cur_store(), line);
}
inline void kept_drop(Line* line) {
    kept_drop(cur_store(), line);
}
inline void kept_plain(Line* line) {
    kept_plain(cur_store(), line);
}
inline void kept_move(uint64_t old_key, const Line* line) {
    kept_move(cur_store(), old_key, line);
}
inline void kept_drop_all() {
    kept_drop_all(cur_store());
}
inline std::size_t kept_count() {
    return kept_count(cur_store());
}
