/*
 * Counts requests for memory, can make one chosen request return null, and passes paging hints to
 * the kernel. mem_alloc and mem_grow advance the same counter, so a planned failure can land on
 * either. The live count moves when a block is handed out or released, not when it is resized.
 */
#include "store/alloc.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

AllocSeam alloc_seam;

void* mem_alloc(std::size_t n) {
    alloc_seam.calls++;
    if (alloc_seam.fail_at > 0 && alloc_seam.calls == alloc_seam.fail_at) return nullptr;
    void* block = std::malloc(n == 0 ? 1 : n);
    if (block != nullptr) alloc_seam.live++;
    return block;
}

void mem_free(void* p) {
    if (p != nullptr) alloc_seam.live--;
    std::free(p);
}

void* mem_grow(void* p, std::size_t n) {
    if (p == nullptr) return mem_alloc(n);
    alloc_seam.calls++;
    if (alloc_seam.fail_at > 0 && alloc_seam.calls == alloc_seam.fail_at) return nullptr;
    // A size of 0 could make realloc free the block and return null, which callers would take for
    // a failure.
    return std::realloc(p, n == 0 ? 1 : n);
}

namespace {

// Gives the advice to the whole pages of `unit` bytes inside the block.
void advise(void* block, std::size_t n, std::uintptr_t unit, int advice) {
#ifdef __linux__
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    // Rounds inwards: with unit 4096, a block of 10000 bytes at 5000 gives 8192 to 12288.
    const std::uintptr_t from = (at + unit - 1) & ~(unit - 1), to = (at + n) & ~(unit - 1);
    if (block != nullptr && to > from) madvise(reinterpret_cast<void*>(from), to - from, advice);
#else
    (void)block;
    (void)n;
    (void)unit;
    (void)advice;
#endif
}

} // namespace

void mem_hint_huge(void* block, std::size_t n) {
#ifdef MADV_HUGEPAGE
    advise(block, n, std::uintptr_t{2} << 20, MADV_HUGEPAGE);
#else
    (void)block;
    (void)n;
#endif
}

void mem_hint_filled(void* block, std::size_t n) {
    constexpr int populate_write = 23; // MADV_POPULATE_WRITE, Linux 5.14 on
    advise(block, n, 4096, populate_write);
}

void alloc_reset() {
    alloc_seam.fail_at = 0;
    alloc_seam.calls = 0;
}
