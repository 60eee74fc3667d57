#include "store/alloc.h"

#include <cstdlib>

long alloc_fail_at = 0;
long alloc_calls = 0;

void* mem_alloc(std::size_t n) {
    alloc_calls++;
    if (alloc_fail_at > 0 && alloc_calls == alloc_fail_at) return nullptr;
    return std::malloc(n == 0 ? 1 : n);
}

void mem_free(void* p) {
    std::free(p);
}

void alloc_reset() {
    alloc_fail_at = 0;
    alloc_calls = 0;
}
