// The one allocation seam: every heap block of the document goes through
// here, so tests can make a chosen allocation fail.
#pragma once

#include <cstddef>

// Returns a block of n bytes (n may be 0), or null when memory ran out or a
// test asked this call to fail.
void* mem_alloc(std::size_t n);
// Releases a block from mem_alloc; null is ignored.
void mem_free(void* p);

// Test control: when alloc_fail_at is N > 0, the N-th call of mem_alloc from
// now on fails (and only that one); 0 means no planned failure. alloc_calls
// counts the calls since the last alloc_reset.
extern long alloc_fail_at;
extern long alloc_calls;
void alloc_reset();
