// The one allocation seam: every heap block of the document goes through
// here, so tests can make a chosen allocation fail.
#pragma once

#include <cstddef>

// Returns a block of n bytes (n may be 0), or null when memory ran out or a
// test asked this call to fail.
void* mem_alloc(std::size_t n);
// Releases a block from mem_alloc; null is ignored.
void mem_free(void* p);
// Makes the block from mem_alloc (or null) n bytes long, keeping its bytes;
// a large block grows in place where the system can move its pages. Null
// when memory ran out or a test asked this call to fail: the block is then
// as it was.
void* mem_grow(void* p, std::size_t n);
// Asks for the whole 2 MB pages inside a large block of n bytes from
// mem_alloc to be backed by huge pages, where the system offers them: a
// table that fills bit by bit then takes fewer page faults, and leaving
// releases a few pages in place of thousands. Only a hint; nothing changes
// where it is not taken.
void mem_hint_huge(void* block, std::size_t n);
// Has the pages of a large block of n bytes from mem_alloc, which is about
// to be written whole, made at once, where the system can: one call in
// place of a page fault every 4 KB. Only a hint, as above.
void mem_hint_filled(void* block, std::size_t n);

// Test control: calls counts the calls since the last alloc_reset; when
// fail_at is N > 0, the call that brings calls to N fails (and only that
// one), so `alloc_seam.fail_at = alloc_seam.calls + k` fails the k-th call
// from now. 0 means no planned failure.
struct AllocSeam {
    long fail_at = 0;
    long calls = 0;
    long live = 0; // blocks handed out and not yet released (never reset)
};
// At file level, as the seam is: every document allocates through it, and a
// test plans a failure in whichever one it works on.
extern AllocSeam alloc_seam;
void alloc_reset();
