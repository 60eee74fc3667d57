// Time from start to the first screen on a 100 MB file: read the file, count
// its lines and make those of the first window, analyse that window, lay out
// and draw the screen (the rest of the lines are made after it shows, and
// timed on their own).
#include "analysis/lexer.h"
#include "console/console.h"
#include "corpus.h"
#include "screen/colours.h"
#include "screen/rows.h"
#include "screen/view.h"
#include "shell/startup.h"
#include "store/lines.h"
#include "support/fresh_editor.h"

#include <benchmark/benchmark.h>

namespace {

void BM_FirstScreen100MB(benchmark::State& state) {
    static const bench_corpus::Corpus big(100u << 20);
    for (auto _ : state) {
        bench_corpus::fresh_editor();
        load_file(big.path, 2 * cur_view().text_rows + 2);
        analyse_lines(line_at(1), 0, cur_view().text_rows);
        setup_screen();
        benchmark::DoNotOptimize(console::con.cells.data());
        state.PauseTiming();
        finish_load();
        reset_editor();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(big.size));
}
BENCHMARK(BM_FirstScreen100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// What follows the first screen before a key is read: the rest of the
// lines of the 100 MB file made.
void BM_RestOfTheLines100MB(benchmark::State& state) {
    static const bench_corpus::Corpus big(100u << 20);
    for (auto _ : state) {
        state.PauseTiming();
        bench_corpus::fresh_editor();
        load_file(big.path, 2 * cur_view().text_rows + 2);
        state.ResumeTiming();
        finish_load();
        benchmark::DoNotOptimize(line_at(cur_store().line_count));
        state.PauseTiming();
        reset_editor();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(big.size));
}
BENCHMARK(BM_RestOfTheLines100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
