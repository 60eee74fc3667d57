// Searching a million-line document for strings it does not hold.
#include "analysis/lexer.h"
#include "console/console.h"
#include "screen/colours.h"
#include "screen/rows.h"
#include "search/match.h"
#include "search/scan.h"
#include "shell/find.h"
#include "shell/startup.h"
#include "store/lines.h"

#include "corpus.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int32_t million = 1000000;

// The first million lines of the generated corpus, loaded and on screen.
void build_document() {
    bench_corpus::fresh_editor();
    const std::string text = bench_corpus::make_corpus(64u << 20);
    std::size_t p = 0;
    while (line_count < million && p < text.size()) {
        std::size_t nl = text.find('\n', p);
        if (nl == std::string::npos) nl = text.size();
        append_line(text.data() + p, static_cast<int32_t>(nl - p));
        p = nl + 1;
    }
    setup_screen();
}

int64_t document_bytes() {
    int64_t n = 0;
    for (const Line* l = line_at(1); l != nullptr; l = next_line(l))
        n += line_len(l) + 1;
    return n;
}

// The scan alone, from line 1 to the end.
void BM_ScanMissing(benchmark::State& state, const char* missing) {
    build_document();
    const int64_t bytes = document_bytes();
    for (auto _ : state) {
        std::string pattern = missing;
        Match found;
        benchmark::DoNotOptimize(next_match(line_at(1), 1, 0, pattern, found));
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["lines"] = line_count;
    reset_editor();
}
// A rare first letter, and a first character that starts every form.
BENCHMARK_CAPTURE(BM_ScanMissing, rare_first, "zebra")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScanMissing, common_first, "(cons nil)")->Unit(benchmark::kMillisecond);

// One long line of upper-case false starts for a lower-case pattern: the scan
// stays linear in the line's length.
void BM_MatchFalseStarts(benchmark::State& state) {
    const std::string text(static_cast<std::size_t>(state.range(0)), 'D');
    std::string pattern = "defunx";
    lower_pattern(pattern);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            match_lowered(text.data(), static_cast<int32_t>(text.size()), pattern));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MatchFalseStarts)->Arg(1 << 10)->Arg(1 << 16);

// Ctrl-Q F as the user gives it: the prompt, the scan and the notice.
void BM_FindCommandMissing(benchmark::State& state) {
    build_document();
    for (auto _ : state) {
        console::push_text("(Cons Nil)\r ");
        find_command();
    }
    reset_editor();
}
BENCHMARK(BM_FindCommandMissing)->Unit(benchmark::kMillisecond);

// Ctrl-Q V over the whole document for a string that is not there.
void BM_MarkAllMissing(benchmark::State& state) {
    build_document();
    for (auto _ : state) {
        console::push_text("(cons nil)\r");
        mark_all();
    }
    reset_editor();
}
BENCHMARK(BM_MarkAllMissing)->Unit(benchmark::kMillisecond);

// Ctrl-Q V over one 10 MB line that is a match at every byte.
void BM_MarkAllDenseLine(benchmark::State& state) {
    bench_corpus::fresh_editor();
    const std::string text(10u << 20, 'x');
    append_line(text.data(), static_cast<int32_t>(text.size()));
    setup_screen();
    for (auto _ : state) {
        console::push_text("X\r");
        mark_all();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    reset_editor();
}
BENCHMARK(BM_MarkAllDenseLine)->Unit(benchmark::kMillisecond);

} // namespace
