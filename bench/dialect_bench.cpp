// The dialect lexers over the LISP sources Debian ships (skipped when they
// are not installed), and a keystroke in a 100 MB document, whose change
// stays within its line.
#include "analysis/dialect.h"
#include "analysis/syntax.h"
#include "console/console.h"
#include "corpus.h"
#include "debian_sources.h"
#include "screen/cursor.h"
#include "shell/loop.h"
#include "shell/startup.h"
#include "support/fresh_editor.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using debian_sources::sources;

// A lexer (range 0) over the sources of a dialect (range 1).
void BM_DialectLexer(benchmark::State& state) {
    const int syntax = static_cast<int>(state.range(0));
    const int corpus = static_cast<int>(state.range(1));
    const std::string& text = sources(corpus);
    if (text.empty()) {
        state.SkipWithError("the dialect's sources are not installed");
        return;
    }
    std::vector<std::pair<std::size_t, int32_t>> lines; // start and length
    for (std::size_t s = 0; s < text.size();) {
        std::size_t e = text.find('\n', s);
        if (e == std::string::npos) e = text.size();
        lines.emplace_back(s, static_cast<int32_t>(e - s));
        s = e + 1;
    }
    std::vector<unsigned char> attr(text.size() + 1);
    bench_corpus::fresh_editor(); // the lexers' options and kinds table are the document's
    for (auto _ : state) {
        LexPass pass;
        pass.start(syntax, initial_carry());
        for (auto [s, n] : lines)
            pass.line(text.data() + s, n, attr.data() + s);
        benchmark::DoNotOptimize(pass.carry);
    }
    state.SetLabel(std::string(syntax_word(syntax)) + " on " + syntax_word(corpus) + " sources");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
void lexers_and_sources(benchmark::internal::Benchmark* b) {
    for (int corpus = syntax_elisp; corpus <= syntax_clojure; corpus++)
        b->Args({corpus, corpus});
    for (int corpus = syntax_elisp; corpus <= syntax_clojure; corpus++)
        b->Args({syntax_classic, corpus});
}
BENCHMARK(BM_DialectLexer)->Apply(lexers_and_sources)->Unit(benchmark::kMillisecond);

// A keystroke and the Backspace that takes it back in a 100 MB Emacs Lisp document,
// each with the analysis again from its line.
void BM_KeystrokeIn100MBDocument(benchmark::State& state) {
    std::string doc;
    doc.reserve(105u << 20);
    for (int i = 0; doc.size() < (100u << 20); i++)
        doc += "(defun f" + std::to_string(i) +
               " (x)\n  \"Doc.\"\n  (let ((y [x ?\\(]))\n    (g y)))\n";
    bench_corpus::open_document(doc, ".el");
    goto_bottom();
    set_col(8);
    for (auto _ : state) {
        dispatch_key('x');
        dispatch_key(8); // Backspace
    }
    state.SetItemsProcessed(state.iterations() * 2);
    reset_editor();
}
BENCHMARK(BM_KeystrokeIn100MBDocument)->Unit(benchmark::kMicrosecond);

} // namespace
