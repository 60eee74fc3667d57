// Throughput of loading a file into the line table and of the nesting analysis
// over it, on a generated LISP program of about 10 MB.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "analysis/lexer.h"
#include "corpus.h"
#include "shell/startup.h"
#include "store/lines.h"
#include "support/fresh_editor.h"

namespace {

using bench_corpus::corpus;
using bench_corpus::Corpus;

void BM_LoadFile(benchmark::State& state) {
    const Corpus& c = corpus();
    reset_editor();
    for (auto _ : state) {
        int32_t n = load_file(c.path);
        benchmark::DoNotOptimize(n);
        clear_document();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(c.size));
    reset_editor();
}
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond);

void BM_AnalyseLines(benchmark::State& state) {
    const Corpus& c = corpus();
    reset_editor();
    state.counters["lines"] = load_file(c.path);
    for (auto _ : state) {
        int32_t r = analyse_lines(line_at(1), 0, 0);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(c.size));
    reset_editor();
}
BENCHMARK(BM_AnalyseLines)->Unit(benchmark::kMillisecond);

} // namespace
