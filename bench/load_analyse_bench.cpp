// Throughput of loading a file into the line list and of the nesting analysis
// over it, on a generated LISP program of about 10 MB.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "analysis/lexer.h"
#include "corpus.h"
#include "store/lines.h"

namespace {

using bench_corpus::corpus;
using bench_corpus::Corpus;

Line* make_head() {
    Line* head = new_line_rec();
    init_list(head, nullptr);
    line_head = line_tail = head;
    return head;
}

void BM_LoadFile(benchmark::State& state) {
    const Corpus& c = corpus();
    Line* head = make_head();
    for (auto _ : state) {
        int32_t n = load_file(c.path, head);
        benchmark::DoNotOptimize(n);
        free_lines(head->next);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(c.size));
    free_lines(head);
    store_reset();
}
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond);

void BM_AnalyseLines(benchmark::State& state) {
    const Corpus& c = corpus();
    Line* head = make_head();
    state.counters["lines"] = load_file(c.path, head);
    for (auto _ : state) {
        int32_t r = analyse_lines(head->next, 0, 0);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(c.size));
    free_lines(head);
    store_reset();
}
BENCHMARK(BM_AnalyseLines)->Unit(benchmark::kMillisecond);

} // namespace
