#include "store/alloc.h"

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

void alloc_reset() {
    alloc_fail_at = 0;
    alloc_calls = 0;
}
