// What one key costs in documents of 1, 10 and 100 MB, in a dialect and in
// the classic syntax: the command, the analysis after it and the drawing on
// the in-memory console. Each figure should stay the same as the size grows.
// Also the time from the first screen of 100 MB to the whole analysis done.
#include "analysis/syntax.h"
#include "console/console.h"
#include "corpus.h"
#include "screen/rows.h"
#include "screen/view.h"
#include "shell/editor.h"
#include "shell/loop.h"
#include "shell/nesting.h"
#include "shell/startup.h"
#include "store/lines.h"
#include "support/fresh_editor.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <utility>

namespace {

constexpr int enter = 13, backspace = 8, down = 80, pgdn = 81, home = 71;

// The corpus of `mb` megabytes, written once for the whole run.
const bench_corpus::Corpus& corpus_of(int64_t mb) {
    static std::map<int64_t, std::unique_ptr<bench_corpus::Corpus>> files;
    auto& c = files[mb];
    if (!c) c = std::make_unique<bench_corpus::Corpus>(static_cast<std::size_t>(mb) << 20);
    return *c;
}

// The document open now: its size and syntax.
std::pair<int64_t, int> shown{0, -1};

// The editor on the corpus in the syntax, fully analysed. Kept open while
// the next benchmark wants the same.
void open_corpus(int64_t mb, int syntax) {
    if (shown == std::make_pair(mb, syntax)) return;
    const auto& c = corpus_of(mb);
    console::use_memory();
    reset_editor();
    cur_shell().exit_throws = 1;
    cur_editor().forced_syntax = syntax;
    start_editor(c.path.c_str());
    bring_analysis_up_to_date();
    shown = {mb, syntax};
}

void to_middle() {
    open_at(cur_store().line_count / 2, 5);
}

void extended(int scan) {
    console::push_keys({scan});
    dispatch_key(0);
}

void run_setup(benchmark::State& state) {
    open_corpus(state.range(0), static_cast<int>(state.range(1)));
    to_middle();
}

void BM_TypeAndBackspace(benchmark::State& state) {
    run_setup(state);
    for (auto _ : state) {
        dispatch_key('x');
        dispatch_key(backspace);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

// In a dialect Enter indents the new line: Home takes the cursor to its
// start first, so the Backspace joins.
void BM_EnterAndJoin(benchmark::State& state) {
    run_setup(state);
    for (auto _ : state) {
        dispatch_key(enter);
        extended(home);
        dispatch_key(backspace);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

// A moving key from the middle on, back to the middle near the end.
void moving(benchmark::State& state, int scan) {
    run_setup(state);
    for (auto _ : state) {
        extended(scan);
        if (cursor_number() + 2 * cur_view().text_rows > cur_store().line_count) {
            state.PauseTiming();
            to_middle();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Down(benchmark::State& state) {
    moving(state, down);
}
void BM_PgDn(benchmark::State& state) {
    moving(state, pgdn);
}

// Sizes outermost, so each document is opened once for all four keys.
void sizes_and_syntaxes() {
    for (int64_t mb : {1, 10, 100})
        for (int syntax : {syntax_elisp, syntax_classic})
            for (auto* key : {BM_TypeAndBackspace, BM_EnterAndJoin, BM_Down, BM_PgDn}) {
                const char* name = key == BM_TypeAndBackspace ? "BM_TypeAndBackspace"
                                   : key == BM_EnterAndJoin   ? "BM_EnterAndJoin"
                                   : key == BM_Down           ? "BM_Down"
                                                              : "BM_PgDn";
                benchmark::RegisterBenchmark(name, key)
                    ->Args({mb, syntax})
                    ->ArgNames({"MB", "syntax"});
            }
}
const int registered = (sizes_and_syntaxes(), 0);

// From the first screen of 100 MB until no analysis waits, done as the
// command loop does it while no key comes.
void BM_AnalysisAfterFirstScreen100MB(benchmark::State& state) {
    const auto& c = corpus_of(100);
    for (auto _ : state) {
        state.PauseTiming();
        console::use_memory();
        reset_editor();
        cur_shell().exit_throws = 1;
        cur_editor().forced_syntax = static_cast<int>(state.range(0));
        start_editor(c.path.c_str());
        state.ResumeTiming();
        while (analysis_waits())
            analyse_some();
    }
    shown = {0, -1};
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(c.size));
}
BENCHMARK(BM_AnalysisAfterFirstScreen100MB)
    ->Arg(syntax_elisp)
    ->Arg(syntax_classic)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
