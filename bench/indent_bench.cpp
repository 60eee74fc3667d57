// The indentation of 10 MB of each dialect's Debian sources (skipped when
// they are not installed), as --indent runs it: the whole text re-indented.
#include "analysis/syntax.h"
#include "debian_sources.h"
#include "shell/indent_files.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_Indent10MB(benchmark::State& state) {
    const int syntax = static_cast<int>(state.range(0));
    const std::string& all = debian_sources::sources(syntax);
    if (all.empty()) {
        state.SkipWithError("sources not installed");
        return;
    }
    // 10 MB, ending at a line end (the sources repeated when they are fewer).
    std::string text;
    while (text.size() < 10'000'000)
        text += all.substr(0, 10'000'000 - text.size());
    text.resize(text.rfind('\n') + 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(indent_text(text, syntax, 8));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Indent10MB)
    ->Arg(syntax_elisp)
    ->Arg(syntax_cl)
    ->Arg(syntax_scheme)
    ->Arg(syntax_clojure)
    ->Unit(benchmark::kMillisecond);

} // namespace
