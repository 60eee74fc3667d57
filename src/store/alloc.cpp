#include "store/alloc.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

long alloc_fail_at = 0;
long alloc_calls = 0;
long alloc_live = 0;

void* mem_alloc(std::size_t n) {
    alloc_calls++;
    if (alloc_fail_at > 0 && alloc_calls == alloc_fail_at) return nullptr;
    void* block = std::malloc(n == 0 ? 1 : n);
    if (block != nullptr) alloc_live++;
    return block;
}

void mem_free(void* p) {
    if (p != nullptr) alloc_live--;
    std::free(p);
}

void mem_hint_huge(void* block, std::size_t n) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t huge = std::uintptr_t{2} << 20;
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t from = (at + huge - 1) & ~(huge - 1), to = (at + n) & ~(huge - 1);
    if (block != nullptr && to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)block;
    (void)n;
#endif
}

void mem_hint_filled(void* block, std::size_t n) {
#ifdef __linux__
    constexpr int populate_write = 23; // MADV_POPULATE_WRITE, Linux 5.14 on
    constexpr std::uintptr_t page = 4096;
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t from = (at + page - 1) & ~(page - 1), to = (at + n) & ~(page - 1);
    if (block != nullptr && to > from)
        madvise(reinterpret_cast<void*>(from), to - from, populate_write);
#else
    (void)block;
    (void)n;
#endif
}

void alloc_reset() {
    alloc_fail_at = 0;
    alloc_calls = 0;
}
